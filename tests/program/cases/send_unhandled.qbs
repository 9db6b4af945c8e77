-- A sent message that no handler takes runs as the built-in command of its name,
-- with the values its pieces had in the sender.
on startUp
  global gCount
  put "hello" into tV
  send "put tV" to me
  put 0 into gCount
  send "put tV && bump(),bump()" to me
  put "calls:" && gCount
end startUp

function bump
  global gCount
  add 1 to gCount
  return gCount
end bump
