/*
 * Holds the date pictures and time flags of the value layer and can put them back to their
 * start-up values.
 */
#include "core/values/globals.h"

#include <cstring>

// The English pictures stand until the locale's are read.
char QBshortdateformat[QB_DATE_PICTURE_SIZE] = "%#m/%#d/%y";
char QBabbrevdateformat[QB_DATE_PICTURE_SIZE] = "%a, %b %#d, %Y";
char QBlongdateformat[QB_DATE_PICTURE_SIZE] = "%A, %B %#d, %Y";
bool QBsystemdatesloaded = false;
bool QBtwelvetime = true;

// Repeats the initializers above, so the two must change together.
void reset_value_globals() {
  strcpy(QBshortdateformat, "%#m/%#d/%y");
  strcpy(QBabbrevdateformat, "%a, %b %#d, %Y");
  strcpy(QBlongdateformat, "%A, %B %#d, %Y");
  QBsystemdatesloaded = false;
  QBtwelvetime = true;
}
