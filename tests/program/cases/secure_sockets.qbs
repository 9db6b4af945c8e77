-- With file and process access disabled every way to a socket is refused alike.
on startUp
  try
    accept connections on port 0 with message "arrived"
  catch e
    put "accept:" && item 1 of line 1 of e
  end try
  try
    accept datagram connections on port 0 with message "arrived"
  catch e
    put "accept datagram:" && item 1 of line 1 of e
  end try
  try
    open socket "127.0.0.1:9"
  catch e
    put "open:" && item 1 of line 1 of e
  end try
  try
    open datagram socket "127.0.0.1:9"
  catch e
    put "open datagram:" && item 1 of line 1 of e
  end try
  -- A name lookup asks the network too.
  try
    get hostNameToAddress("localhost")
  catch e
    put "hostNameToAddress:" && item 1 of line 1 of e
  end try
  try
    get hostAddressToName("127.0.0.1")
  catch e
    put "hostAddressToName:" && item 1 of line 1 of e
  end try
  put the openSockets is empty
end startUp
