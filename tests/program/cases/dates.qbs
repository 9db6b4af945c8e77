on startUp
  -- New York time, across the change to daylight time on 8 March 2026.
  put "3/8/2026 1:30 AM" into tBefore
  put "3/8/2026 3:30 AM" into tAfter
  convert tBefore to seconds
  convert tAfter to seconds
  put tAfter - tBefore
  convert tAfter to internet date
  put tAfter
  put "12/25/2002" into tDate
  convert tDate to seconds
  put tDate
  convert tDate to short date
  put tDate
  convert tDate to long date and long time
  put tDate
  convert tDate to dateItems
  put tDate
  convert "Wed, 25 Dec 2002 09:30:00 +0100" to long time
  put it
  convert 4102444800 to internet date
  put it
  convert -1000000000 to abbreviated date and short time
  put it
  convert "2002,13,1,0,0,0,1" from dateItems to long date
  put it
  put "soon" into tLater
  convert tLater to seconds
  put tLater
  put "12/25/2002 10:30 PM" is a date
  put "10:30 AX" is a date
  put "soon" is not a date
  put (the long date) is a date
  put line 2 of the abbreviated monthNames
  put line 7 of the weekdayNames
end startUp
