-- A returned variable and a variable operand give what the variable holds: its
-- number, its own text, nothing, or its array, and a bad operand is still an error.
function back v
  return v
end back

function backLocal kind
  if kind is "unset" then return tLocal
  if kind is "array" then
    put 1 into tLocal["a"]
    put 2 into tLocal["b"]
    return tLocal
  end if
  put 7 * 3 into tLocal
  return tLocal
end backLocal

function backGlobal
  global gValue
  return gValue
end backGlobal

function asText t
  return t
end asText

function below n
  if n < 2 then return "small"
  return "large"
end below

on startUp
  global gValue
  put back(1.50) & "|" & back("1.50") & "|" & back(007) & "|" & back(2 - 0.5)
  put backLocal("array") into tArray
  put backLocal("number") & "|" & backLocal("unset") & "|" & tArray["a"] & tArray["b"]
  put 1 / 4 into gValue
  put backGlobal()
  put below(1) && below(2) && below("abc") && below("") && below("1.9")
  put asText("1.50") + asText(2) && 10 - asText("0.25") && asText(3) * asText("4")
  put 5 + asText("x")
end startUp
