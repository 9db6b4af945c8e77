-- Going to a card opens the stack; without a user interface nothing can come for it
-- afterwards, so the program ends when startUp does.
on startUp
  go next
  go to card 1
  push card
  pop card
  put "went"
end startUp
