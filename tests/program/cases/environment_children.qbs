-- A "$" global a script stores is in the environment of the processes it starts.
on startUp
  put "from the script" into $QBCHILDVAR
  put shell("echo [$QBCHILDVAR]")
end startUp
