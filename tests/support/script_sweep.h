// A script on a button of a card, compiled and run through its "trial" handler,
// whole and then under the out-of-memory sweep; the value that "trial" returns
// is checked each time.
#pragma once

// Runs `script` once, expecting `expected` as the result of "trial".
void qb_expect_script_result(const char *script, const char *expected);

// Runs `script` with each allocation failing in turn, and with each failing alone
// unless `failOnce` is false; every run that reports success must give `expected`.
// A script whose catch may take the out-of-memory error and go on names in `caught`
// what it gives before the caught error list: such a run gives `caught` and a list
// whose first error is out of memory.
void qb_expect_script_survives_sweep(const char *script, const char *expected, bool failOnce = true,
                                     const char *caught = nullptr);
