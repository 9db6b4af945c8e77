-- Without a user interface the screen is one pixel of two grey levels, nothing is
-- under the pointer and no click has come.
on startUp
  put the screenRect & "|" & the screenColors & "|" & the screenType & "|" & the screenDepth & "|" & the screenLoc
  put the screenName & "|" & the screenVendor & "|" & the mouseStack & "|" & the mouseControl
  put the mouseColor & "|" & the clickLoc & "|" & the keysDown & "|" & the focusedObject
  put the colorNames is not empty
  put localLoc(globalLoc("10,20"))
end startUp
