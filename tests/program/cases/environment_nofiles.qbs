on startUp
  put $QUERY_STRING
end startUp
