-- The functions of what was clicked, found and selected: the text, chunk, line and
-- location of a field's range, the field itself, the hilited button of a family, the
-- selected objects, the clipboard, and the same functions as the objects and ranges
-- that chunks start from.
on startUp
  put "none: [" & the clickChar & "|" & the clickLine & "|" & the clickField & "|" & the clickStack & "|" & \
      the foundText & "|" & the foundField & "|" & the selectedText & "|" & the selectedField & "|" & \
      the selectedChunk & "|" & the menuObject & "|" & the menus & "|" & the selectedObjects & "]"
  put "clipboard:" && the clipboard
  create field "f"
  set the rect of field "f" to 10,10,300,110
  put "alpha beta gamma" & return & "second line here" into field "f"
  click at 40,20
  put "click:" && the clickChar & "|" & the clickCharChunk & "|" & the clickChunk & "|" & the clickText & \
      "|" & the clickLine & "|" & the clickField & "|" & the clickStack
  click at 60,38
  put "second click:" && the clickText & "|" & the clickLine & "|" & clickChunk()
  find "gamma"
  put "found:" && the foundText & "|" & the foundChunk & "|" & the foundLine & "|" & the foundField & "|" & the foundLoc
  select char 7 to 10 of field "f"
  put "selected:" && the selectedText & "|" & the selectedChunk & "|" & the selectedLine & "|" & \
      the selectedField & "|" & the selectedLoc
  put "of the field:" && the selectedText of field "f" & "|" & selectedChunk(field 1) & "|" & hilitedText()
  select char 12 to 20 of field "f"
  put "two lines:" && the selectedLine
  set the hcAddressing of this stack to true
  put "hcAddressing:" && the clickField & "|" & the clickChunk & "|" & the selectedChunk & "|" & the selectedField
  set the hcAddressing of this stack to false
  -- The same functions name what chunks work on.
  select char 7 to 10 of field "f"
  set the textStyle of the selectedChunk to bold
  put "chunks:" && the textStyle of word 2 of field "f"
  put "BETA" into the selectedText
  put "X" into the clickChunk
  put "chunks:" && line 1 of field "f" & "|" & line 2 of field "f" & "|" & the short name of the clickField & "|" & \
      the short name of the clickStack & "|" & the short name of the selectedField
  put "menuObject as a chunk:" && errorOf("get the name of the menuObject")
  -- A button's menu: its chosen line.
  create button "m"
  set the style of button "m" to "menu"
  set the text of button "m" to "one" & return & "two" & return & "three"
  set the menuHistory of button "m" to 2
  put "menu:" && the selectedText of button "m" & "|" & the selectedLine of button "m" & "|" & \
      the selectedChunk of button "m" & "|[" & the selectedLoc of button "m" & "]"
  -- A list field gives its hilited lines.
  create field "list"
  set the rect of field "list" to 10,120,300,220
  put "red" & return & "green" & return & "blue" into field "list"
  set the listBehavior of field "list" to true
  set the multipleHilites of field "list" to true
  set the hilitedLines of field "list" to "1,3"
  put "list:" && the selectedLine of field "list" && the selectedText of field "list"
  -- Radio families on the card and on the background.
  create button "r1"
  create button "r2"
  set the family of button "r1" to 2
  set the family of button "r2" to 2
  set the hilite of button "r2" to true
  put "family:" && the selectedButton of family 2 & "|" & the selectedButton of card family 2 of this card & \
      "|" & the selectedButton of family 2 of this stack & "|[" & the selectedButton of family 3 & "]|[" & \
      the selectedButton of bg family 2 & "]"
  select button "r1"
  put "selectedObjects:" && the selectedObjects && the short name of the selectedObject
  copy button "r1"
  put "clipboard after copy:" && the clipboard
  put "errors:" && errorOf("get the selectedButton of family 2 of button 1") && \
      errorOf("get the selectedButton of family" && quote & "x" & quote) && \
      errorOf("get the selectedText of card 1") && errorOf("get selectedText(field 9)")
  delete field "f"
  put "deleted field: [" & the clickChar & "|" & the clickField & "|" & the foundText & "]"
end startUp

function errorOf pStatement
  try
    do pStatement
  catch e
    return item 1 of line 1 of e
  end try
  return "no error"
end errorOf
