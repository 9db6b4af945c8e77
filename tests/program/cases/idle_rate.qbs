-- With idleRate 200 a card with an idle handler hears "idle" about five times a
-- second in browse mode, and never with the pointer tool.
global gIdles

on startUp
  set the idleRate to 200
  set the script of this card to "on idle" & return & "global gIdles" & return & "add 1 to gIdles" & return & "end idle"
  -- The first message compiles the script, which starts the idle ticks.
  send "idle" to this card
  put 0 into gIdles
  wait 1 second with messages
  -- About five: the machine may be busy, so the test allows some slack.
  put "browse, between 2 and 6:" && (gIdles >= 2 and gIdles <= 6)
  choose pointer tool
  put 0 into gIdles
  wait 1 second with messages
  put "pointer:" && gIdles
end startUp
