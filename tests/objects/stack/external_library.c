/* The external library of the externals tests: commands and functions that drive the
   engine's callbacks, built as a shared library (a DLL on Windows) by the tests. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "objects/stack/external_table.h"

#ifdef _WIN32
#define QBX_EXPORT __declspec(dllexport)
#else
#define QBX_EXPORT __attribute__((visibility("default")))
#endif

static const QBXCallback* callbacks;
static QBXRelease engine_release;
/* Since this copy of the library was loaded: calls of getXtable, result texts freed. */
static int table_calls;
static int released;

static void release_result(void* text) {
  ++released;
  free(text);
}

static char* copy_text(const char* text) {
  size_t length = strlen(text);
  char* copy = (char*)malloc(length + 1);
  if (copy != NULL) memcpy(copy, text, length + 1);
  return copy;
}

static char* number_text(long value) {
  char buffer[32];
  snprintf(buffer, sizeof buffer, "%ld", value);
  return copy_text(buffer);
}

/* "<status>:<text>": what a callback gave, its text freed with the engine's release. */
static char* status_text(int status, char* text) {
  size_t length = text != NULL ? strlen(text) : 0;
  char* out = (char*)malloc(length + 16);
  if (out != NULL) snprintf(out, length + 16, "%d:%s", status, text != NULL ? text : "");
  if (text != NULL) engine_release(text);
  return out;
}

/* Each load and unload of this library adds a line to the file that QBX_TEST_LOG names,
   so that a test sees what was loaded and when it went. */
static void log_line(const char* line) {
  const char* path = getenv("QBX_TEST_LOG");
  if (path == NULL || path[0] == '\0') return;
  FILE* log = fopen(path, "a");
  if (log == NULL) return;
  fputs(line, log);
  fclose(log);
}
__attribute__((constructor)) static void loaded(void) { log_line("load\n"); }
__attribute__((destructor)) static void unloaded(void) { log_line("unload\n"); }

static const char* arg(char** args, int count, int i) { return i < count ? args[i] : ""; }

/* xecho a, b, ...: the arguments joined by commas. */
static void xecho(char** args, int count, char** result, int* pass, int* error) {
  size_t length = 1;
  for (int i = 0; i < count; ++i) length += strlen(args[i]) + 1;
  char* out = (char*)malloc(length);
  out[0] = '\0';
  for (int i = 0; i < count; ++i) {
    if (i > 0) strcat(out, ",");
    strcat(out, args[i]);
  }
  *result = out;
  (void)pass;
  (void)error;
}

/* Changing an argument changes only the engine's copy of it. */
static void xscribble(char** args, int count, char** result, int* pass, int* error) {
  for (int i = 0; i < count; ++i) {
    if (args[i][0] != '\0') args[i][0] = '#';
  }
  (void)result;
  (void)pass;
  (void)error;
}

static void xpass(char** args, int count, char** result, int* pass, int* error) {
  *pass = 1;
  (void)args;
  (void)count;
  (void)result;
  (void)error;
}

/* Fails with a result text. */
static void xfail(char** args, int count, char** result, int* pass, int* error) {
  *result = copy_text("xfail failed");
  *error = 1;
  (void)args;
  (void)count;
  (void)pass;
}

/* Results freed through release_result so far, and getXtable calls of this copy. */
static void xcounts(char** args, int count, char** result, int* pass, int* error) {
  char buffer[48];
  snprintf(buffer, sizeof buffer, "%d,%d", released, table_calls);
  *result = copy_text(buffer);
  (void)args;
  (void)count;
  (void)pass;
  (void)error;
}

/* xcall slot, first, second, third: the callback's status and text. */
static void xcall(char** args, int count, char** result, int* pass, int* error) {
  int slot = atoi(arg(args, count, 0));
  int status = -1;
  char* text = NULL;
  if (slot >= 0 && slot < QBX_CALLBACK_COUNT && callbacks[slot] != NULL) {
    text = callbacks[slot](arg(args, count, 1), arg(args, count, 2), (void*)arg(args, count, 3), &status);
  }
  *result = status_text(status, text);
  (void)pass;
  (void)error;
}

/* xrun script: runs the script through slot 3, failing when it fails. */
static void xrun(char** args, int count, char** result, int* pass, int* error) {
  int status = -1;
  char* text = callbacks[QBX_RUN_SCRIPT](arg(args, count, 0), "", NULL, &status);
  if (text != NULL) engine_release(text);
  if (status != QBX_STATUS_HANDLED) *error = 1;
  (void)result;
  (void)pass;
}

/* xbytes name, key: "<status>:<length>:<bytes>" of the variable's value, NUL bytes
   shown as "0". */
static void xbytes(char** args, int count, char** result, int* pass, int* error) {
  QBXValue value = {NULL, 0};
  int status = -1;
  callbacks[QBX_GET_VARIABLE_BYTES](arg(args, count, 0), arg(args, count, 1), &value, &status);
  char* out = (char*)malloc(value.length + 48);
  int at = snprintf(out, 48, "%d:%lu:", status, (unsigned long)value.length);
  for (size_t i = 0; i < value.length; ++i) out[at + i] = value.bytes[i] != '\0' ? value.bytes[i] : '0';
  out[at + value.length] = '\0';
  *result = out;
  (void)pass;
  (void)error;
}

/* xsetbytes name, key, value: stores the value with a NUL byte after it. */
static void xsetbytes(char** args, int count, char** result, int* pass, int* error) {
  const char* text = arg(args, count, 2);
  QBXValue value = {text, strlen(text) + 1};
  int status = -1;
  callbacks[QBX_SET_VARIABLE_BYTES](arg(args, count, 0), arg(args, count, 1), &value, &status);
  *result = number_text(status);
  (void)pass;
  (void)error;
}

/* xkeys name, count: "<status>:<count>" then ";key=value" per element given. */
static void xkeys(char** args, int count, char** result, int* pass, int* error) {
  QBXValue values[8];
  char* keys[8] = {NULL};
  QBXArray array = {(size_t)atoi(arg(args, count, 1)), values, keys};
  if (array.count > 8) array.count = 8;
  int status = -1;
  /* Count 0 only asks for the number of elements. */
  if (array.count == 0) {
    array.values = NULL;
    array.keys = NULL;
  }
  callbacks[QBX_GET_ARRAY](arg(args, count, 0), "", &array, &status);
  char* out = (char*)malloc(1024);
  int at = snprintf(out, 1024, "%d:%lu", status, (unsigned long)array.count);
  for (size_t i = 0; status == QBX_STATUS_HANDLED && array.keys != NULL && i < array.count; ++i) {
    at += snprintf(out + at, 1024 - (size_t)at, ";%s=%.*s", keys[i], (int)values[i].length, values[i].bytes);
    engine_release(keys[i]);
  }
  *result = out;
  (void)pass;
  (void)error;
}

/* xsetarray name, value1, value2, ...: the values under the keys 1, 2, ... (no keys
   given), or with "keyed" as the name's second word under "k" plus the number. */
static void xsetarray(char** args, int count, char** result, int* pass, int* error) {
  QBXValue values[8];
  char key_texts[8][16];
  char* keys[8];
  char name[64];
  snprintf(name, sizeof name, "%s", arg(args, count, 0));
  char* keyed = strchr(name, ' ');
  if (keyed != NULL) *keyed = '\0';
  QBXArray array = {0, values, keyed != NULL ? keys : NULL};
  for (int i = 1; i < count && i <= 8; ++i) {
    values[i - 1].bytes = args[i];
    values[i - 1].length = strlen(args[i]);
    snprintf(key_texts[i - 1], sizeof key_texts[i - 1], "k%d", i);
    keys[i - 1] = key_texts[i - 1];
    array.count = (size_t)i;
  }
  int status = -1;
  callbacks[QBX_SET_ARRAY](name, "", &array, &status);
  *result = number_text(status);
  (void)pass;
  (void)error;
}

/* The idle callback: each call adds a line to the log, so that a test sees how often
   the engine idled into the library and that it stopped. */
static void idle_tick(void) { log_line("idle\n"); }

/* xidle(): sets idle_tick as the idle callback; the callback's status. */
static void xidle(char** args, int count, char** result, int* pass, int* error) {
  int status = -1;
  char* text = callbacks[QBX_SET_IDLE_CALLBACK]((const char*)idle_tick, "", NULL, &status);
  if (text != NULL) engine_release(text);
  *result = number_text(status);
  (void)args;
  (void)count;
  (void)pass;
  (void)error;
}

static const QBXEntry table[] = {
    {"xecho", "C", 0, xecho, 0},
    {"XUPPER", "F", 0, xecho, 0},
    {"xcmdonly", "C", 0, xecho, 0},
    {"xscribble", "C", 0, xscribble, 0},
    {"xpass", "C", 0, xpass, 0},
    {"xfail", "C", 0, xfail, 0},
    {"xcounts", "F", 0, xcounts, 0},
    {"xcall", "F", 0, xcall, 0},
    {"xrun", "C", 0, xrun, 0},
    {"xbytes", "F", 0, xbytes, 0},
    {"xsetbytes", "F", 0, xsetbytes, 0},
    {"xkeys", "F", 0, xkeys, 0},
    {"xsetarray", "F", 0, xsetarray, 0},
    {"xidle", "F", 0, xidle, 0},
    {"", "", 0, NULL, 0},
};

QBX_EXPORT void getXtable(const QBXCallback* engine_callbacks, QBXRelease release, void** user,
                          const QBXEntry** entries, QBXRelease* own_release) {
  callbacks = engine_callbacks;
  engine_release = release;
  ++table_calls;
  *user = (void*)&table_calls;
  *entries = table;
  *own_release = release_result;
}
