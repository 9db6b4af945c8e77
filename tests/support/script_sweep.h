// A script on a button of a card, compiled and run through its "trial" handler,
// whole and then under the out-of-memory sweep; the value that "trial" returns
// is checked each time.
#pragma once

// Runs `script` once, expecting `expected` as the result of "trial".
void qb_expect_script_result(const char *script, const char *expected);

// Runs `script` with each allocation failing in turn; every run that reports
// success must give `expected`. With `failOnce` each allocation also fails alone,
// for scripts whose every statement must either fail or give its whole result
// (no catch, nothing that sets an error aside).
void qb_expect_script_survives_sweep(const char *script, const char *expected, bool failOnce = false);
