-- Without a user interface there are no fonts and no beep settings.
on startUp
  put "[" & the fontNames & "]"
  put "[" & fontStyles("DejaVu Sans", 12) & "]"
  put "[" & the beepPitch & "]"
end startUp
