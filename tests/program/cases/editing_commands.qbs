-- enable, disable, hilite and unhilite, select, clone, copy, cut and paste, and save
-- and lock.
on startUp
  create button "A"
  create button "B"
  disable button "A" and button "B"
  put "disabled:" && the disabled of button "A" && the disabled of button "B"
  enable button "B"
  hilite button "A"
  put "enabled B:" && the disabled of button "B" && "hilite A:" && the hilite of button "A"
  dehilite button "A"
  put "unhilited:" && the hilite of button "A"
  try
    disable button "none"
  catch e
    put "no such button:" && item 1 of e
  end try

  select button "A" and button "B"
  put "selected:" && the selected of button "A" && the selected of button "B"
  select button "B"
  put "reselected:" && the selected of button "A" && the selected of button "B"
  select empty
  put "select empty:" && the selected of button "B"

  clone button "A"
  put "clone:" && the short name of it && the number of buttons
  clone button "A" as "A2"
  put "named:" && the short name of it
  clone stack "script"
  put "stack clone:" && it && "default:" && the short name of the defaultStack
  try
    copy stack "script" to stack "Copy of script"
  catch e
    put "stack into stack:" && item 1 of e
  end try
  try
    copy card 1 to button "A"
  catch e
    put "card needs a stack:" && item 1 of e
  end try
  copy button "B" to stack "Copy of script"
  put "copied:" && it
  copy card 1 to stack "Copy of script"
  put "cards there:" && the number of cards of stack "Copy of script"

  paste
  put "empty paste:" && the result
  copy button "A"
  paste
  put "pasted:" && the short name of it && the number of buttons
  cut button "B"
  put "after cut:" && there is a button "B"
  paste
  put "pasted back:" && there is a button "B"

  lock screen
  lock screen
  put "locked:" && the lockScreen
  unlock screen
  put "once:" && the lockScreen
  unlock screen
  put "twice:" && the lockScreen
  unlock screen
  put "again:" && the lockScreen
  lock messages
  put "messages:" && the lockMessages
  unlock messages
  put "unlocked:" && the lockMessages

  save stack "Copy of script" as $QBSCRATCH & "/copy.qb"
  put "saved:" && the result && there is a file ($QBSCRATCH & "/copy.qb")
  save stack "script"
  put "no file:" && the result
  try
    save button "A"
  catch e
    put "not a stack:" && item 1 of e
  end try
end startUp
