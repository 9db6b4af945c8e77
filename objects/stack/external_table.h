/* The tables between the engine and an external library of commands and functions.
   Plain C, so that the author of a library can include this header alone.

   A library exports getXtable (see QBXGetTable), which the engine calls once when it
   loads the library: the engine hands over its callback table and its release
   function, and the library answers with its table of externals and its own release
   function. The same binary layout holds on every build: each field of QBXEntry is
   pointer-sized, so an entry is 20 bytes on 32-bit Windows and 40 on 64-bit systems. */
#ifndef QB_EXTERNAL_TABLE_H
#define QB_EXTERNAL_TABLE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Frees a text that the other side allocated: the engine's release frees texts that
   callbacks return; the library's release frees the result texts of its externals. */
typedef void (*QBXRelease)(void* text);

/* An external command or function. `args` holds `count` NUL-terminated texts: copies
   the engine owns and frees after the call (the library may read and even change
   them, but must not keep them). `*result` is null on entry; a text put there is
   copied into the script's result and then freed with the library's release
   function. `*pass` and `*error` are 0 on entry: a non-zero error makes the call fail,
   else a non-zero pass lets the message go on along the path. */
typedef void (*QBXFunction)(char** args, int count, char** result, int* pass, int* error);

/* One entry of a library's table; the table ends with an entry whose name is null or
   empty. The reserved fields are not read. */
typedef struct QBXEntry {
  const char* name; /* matched without regard to case */
  const char* kind; /* "C" a command, "F" a function */
  uintptr_t reserved1;
  QBXFunction function;
  uintptr_t reserved2;
} QBXEntry;

/* Bytes with their length (they may hold NUL bytes). */
typedef struct QBXValue {
  const char* bytes;
  size_t length;
} QBXValue;

/* The record of the array callbacks (QBX_GET_ARRAY, QBX_SET_ARRAY). */
typedef struct QBXArray {
  size_t count;
  QBXValue* values; /* count entries, or null */
  char** keys;      /* count entries, or null */
} QBXArray;

/* What a callback reports in *status. */
enum {
  QBX_STATUS_HANDLED = 0, /* the operation succeeded */
  QBX_STATUS_FAILED = 1,  /* it failed, or its object or variable was not found */
  QBX_STATUS_PASSED = 2   /* the script it ran passed or did not handle the message */
};

/* Every callback takes (first, second, third, status) and returns a text allocated
   by the engine (free it with the engine's release function) or null. Callbacks that
   use variables work only while an external of the library runs from a script
   handler: otherwise they report QBX_STATUS_FAILED. Slots, with their arguments:

   QBX_SET_IDLE_CALLBACK  first: a function `void f(void)` cast to const char*; the
                          engine calls it before each "idle" of the stack whose library
                          is running, until the library is unloaded.
   QBX_SET_IDLE_INTERVAL  first: milliseconds as a decimal text.
   QBX_RUN_SCRIPT, QBX_RUN_SCRIPT_2
                          first: statements, run as a message handler of the current
                          card of the default stack. The engine's recursion guard stays
                          on: a script that calls the external again without end stops
                          with the engine's recursion error.
   QBX_EVALUATE           first: an expression, evaluated in the running handler;
                          returns its value as text.
   QBX_GET_GLOBAL         first: a global's name; returns its value.
   QBX_SET_GLOBAL         first: a global's name (made when missing), second: its value.
   QBX_GET_FIELD_BY_NAME, _BY_NUMBER, _BY_ID
                          first: the field's name, number or id; second: "true" card
                          fields only, "false" background fields only, else either;
                          returns the field's text on the current card.
   QBX_SET_FIELD_BY_NAME, _BY_NUMBER, _BY_ID
                          as above, third: the new text (const char*).
   QBX_SHOW_IMAGE_BY_NAME, _BY_NUMBER, _BY_ID
                          as above: redraws the image.
   QBX_GET_VARIABLE       first: a variable of the running handler; returns its value.
   QBX_SET_VARIABLE       first: a variable of the running handler, second: its value.
   QBX_GET_VARIABLE_BYTES first: a variable (the handler's, then a global), second: a key
                          (empty: the whole variable); third: a QBXValue* that receives
                          the value's bytes.
   QBX_SET_VARIABLE_BYTES as above, third: a const QBXValue* with the bytes to store.
   QBX_GET_ARRAY          first: an array variable; third: a QBXArray*. A count of 0
                          becomes the number of elements; a larger one is cut to it.
                          keys (when given) receives that many keys, each a text for the
                          engine's release function; values (when given) their bytes.
   QBX_SET_ARRAY          first: a variable; third: a const QBXArray*. The variable is
                          emptied, then values[i] is stored under keys[i], or under i + 1
                          where keys or keys[i] is null.

   The bytes that QBX_GET_VARIABLE_BYTES and QBX_GET_ARRAY give point into the
   engine's own value: read them, never write through them, and use them only until
   the next callback or until the external returns, whichever comes first. */
enum {
  QBX_SET_IDLE_CALLBACK = 0,
  QBX_SET_IDLE_INTERVAL = 2, /* slot 1 is empty */
  QBX_RUN_SCRIPT = 3,
  QBX_RUN_SCRIPT_2 = 4,
  QBX_EVALUATE = 5,
  QBX_GET_GLOBAL = 6,
  QBX_SET_GLOBAL = 7,
  QBX_GET_FIELD_BY_NAME = 8,
  QBX_GET_FIELD_BY_NUMBER = 9,
  QBX_GET_FIELD_BY_ID = 10,
  QBX_SET_FIELD_BY_NAME = 11,
  QBX_SET_FIELD_BY_NUMBER = 12,
  QBX_SET_FIELD_BY_ID = 13,
  QBX_SHOW_IMAGE_BY_NAME = 14,
  QBX_SHOW_IMAGE_BY_NUMBER = 15,
  QBX_SHOW_IMAGE_BY_ID = 16,
  QBX_GET_VARIABLE = 17,
  QBX_SET_VARIABLE = 18,
  QBX_GET_VARIABLE_BYTES = 19,
  QBX_SET_VARIABLE_BYTES = 20,
  QBX_GET_ARRAY = 21,
  QBX_SET_ARRAY = 22,
  QBX_CALLBACK_COUNT = 23
};

typedef char* (*QBXCallback)(const char* first, const char* second, void* third, int* status);

/* The library's export "getXtable". `callbacks` has QBX_CALLBACK_COUNT slots (the empty
   slot is null) and stays valid while the library is loaded. The library fills `table`
   and `release` (both must stay valid while it is loaded) and may fill `user`, which
   the engine keeps and does not use. A library that leaves `table` null is not used. */
typedef void (*QBXGetTable)(const QBXCallback* callbacks, QBXRelease engine_release, void** user,
                            const QBXEntry** table, QBXRelease* release);

#ifdef __cplusplus
}
#endif

#endif
