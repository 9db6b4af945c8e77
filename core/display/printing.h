// The print job as the commands see it: through the printer display (QBprinter)
// where the program has one, else the answer of a program without a printer.
#pragma once

// Starts a print job named `document` or joins the one open: null when it did, else
// the result text ("no default printer" without a printer).
const char* printing_start(const char* document);
// Ends the job (see QBDisplay::endPrinting); nothing without a printer.
void printing_end(bool force);
