-- With file access disabled (-f) the object editing commands that touch files stop
-- with execution error 143, local URLs too, save with 517, open printing with 368 and
-- record with 205;
-- other URLs still go to the scripts.
on startUp
  put "kept" into gKept
  repeat for each line s in "create folder $QBSCRATCH & quote/d/quote" & cr & \
      "create alias $QBSCRATCH & quote/a/quote to $0" & cr & \
      "delete file $0" & cr & "delete folder $QBSCRATCH" & cr & \
      "delete url (quote/file:/quote & $0)" & cr & "delete url (quote/binfile:/quote & $0)" & cr & \
      "save this stack as $QBSCRATCH & quote/s.qb/quote" & cr & "open printing" & cr & \
      "record sound file $QBSCRATCH & quote/r.aiff/quote"
    replace "quote/" with quote in s
    replace "/quote" with quote in s
    try
      do s
      put "done:" && s
    catch e
      put item 1 of e && word 1 to 2 of s
    end try
  end repeat
  put "folder made:" && there is a folder ($QBSCRATCH & "/d")
  delete url "http://h/y"
end startUp

on deleteURL u
  put "deleteURL" && u
end deleteURL
