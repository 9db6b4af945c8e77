on startUp
  repeat 20
    put "some text, " after tText
  end repeat
  put compress(tText) into tPacked
  put (length(tPacked) < length(tText)) && (decompress(tPacked) is tText)
  try
    get decompress(char 1 to 20 of tPacked)
  catch tError
    put "decompress:" && item 1 of tError
  end try
  put binaryEncode("nA4", 258, "ab") into tBytes
  put binaryDecode("H*", tBytes, tHex) && tHex
  put binaryDecode("nA4x", tBytes, tNumber, tWord, tSkip, tExtra) && tNumber && tWord & "." & tExtra & "."
  put format("%-6s|%5.2f|%03d|%x\t%c", "name", 3.14159, 7, 255, 65)
  put format("%d%%", 50)
  get binaryDecode("H*", md5Digest("abc"), tDigest)
  put tDigest
end startUp
