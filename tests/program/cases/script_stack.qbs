on startUp
  -- The stack of a script file is a main stack named by the script's path.
  put the long name of this stack
  put the long id of this stack
  put the short name of this stack
  put "owner:" && the owner of this stack & "."
  put the long owner of this card
  put the long id of this card
  create button "B"
  put the long id of button "B"
  put the long name of button "B"
  put the fileName of this stack & "."
  -- Its first card is there before anything names a card.
  put the number of cards && the cardIds of this stack
  send "later" to button "B" in 10 seconds
  put item 4 of line 1 of the pendingMessages
  cancel item 1 of line 1 of the pendingMessages
  -- A stack made without cards takes its first card from templateCard.
  set the name of the templateCard to "Front"
  create stack "Made"
  put the number of cards of stack "Made" && the cardNames of stack "Made"
  put the long id of card 1 of stack "Made"
  put "template:" && the number of cards of the templateStack && the cardNames of the templateStack
  -- Saving never writes over the script.
  save this stack
  put "save:" && the result
end startUp
