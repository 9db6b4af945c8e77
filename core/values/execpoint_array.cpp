// The one place where the exec point needs the whole variable class: deleting an
// array it owns.
#include "core/values/execpoint.h"
#include "core/values/variable.h"

void QBExecPoint::deleteOwnedArray() {
  delete array;
  array = nullptr;
  ownsArray = false;
}
