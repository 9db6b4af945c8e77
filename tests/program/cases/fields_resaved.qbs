-- A stack with styled fields, a background field with a text per card, a field's own
-- scrollbar, a scale and an image, saved, opened again and saved again, is the same
-- file byte for byte.
on startUp
  put $QBSCRATCH into tDir
  create stack "Saved"
  set the fileName of stack "Saved" to tDir & "/one.qb"
  go stack "Saved"
  create field "f"
  put "styled" & return & "text here" into field "f"
  set the textStyle of word 2 of line 2 of field "f" to "bold,italic"
  set the textSize of line 1 of field "f" to 20
  set the tabStops of field "f" to "30,60"
  set the style of field "f" to "scrolling"
  create field "b"
  group field "b"
  set the backgroundBehavior of last group to true
  put "bg one" into field "b"
  new card
  put "bg two" into field "b"
  create scrollbar "s"
  set the style of scrollbar "s" to "scale"
  set the endValue of scrollbar "s" to 50
  set the thumbPosition of scrollbar "s" to 20
  create image "i"
  save stack "Saved"
  delete stack "Saved"
  go stack (tDir & "/one.qb")
  go card 2
  put field "b" && the thumbPosition of scrollbar "s"
  go card 1
  put field "b" && the htmlText of field "f"
  save stack "Saved" as (tDir & "/two.qb")
  put the md5Digest of url ("binfile:" & tDir & "/one.qb") is the md5Digest of url ("binfile:" & tDir & "/two.qb")
end startUp
