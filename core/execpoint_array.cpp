// The one place where the exec point needs the whole variable class: deleting an
// array it owns.
#include "core/execpoint.h"
#include "core/variable.h"

void QBExecPoint::deleteOwnedArray() {
  delete array;
  array = nullptr;
  ownsArray = false;
}
