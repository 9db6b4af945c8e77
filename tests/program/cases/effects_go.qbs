-- Visual effects play on the way to the next card: a request waits for the go,
-- lasts its duration, and leaves the new card shown.
on startUp
  create card
  go card 1
  put the milliseconds into tStart
  visual effect wipe right very fast
  go card 2
  put "wipe very fast took at least 400 ms:" && (the milliseconds - tStart >= 400)
  put "then the card:" && the number of this card
  put the milliseconds into tStart
  visual effect dissolve to black very fast
  visual effect barn door open very fast
  go card 1
  put "two effects, one after the other:" && (the milliseconds - tStart >= 1200)
  lock screen
  put the milliseconds into tStart
  unlock screen with visual effect iris open very fast
  put "unlock with an effect:" && (the milliseconds - tStart >= 400)
end startUp
