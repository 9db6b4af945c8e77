-- Recording sound needs QuickTime, which this engine has not: record and its dialog
-- say so, and a missing file name does not compile.
on startUp
  record sound file "/tmp/qb-record-test.aiff"
  put the result
  record "/tmp/qb-record-test.aiff"
  put the result
  answer record
  put "[" & it & "]" && the result
  put there is a file "/tmp/qb-record-test.aiff"
  try
    do "record"
  catch e
    put line 1 of e
  end try
end startUp
