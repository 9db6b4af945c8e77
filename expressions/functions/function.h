// QBFunction: the base of every built-in function node, and the function ids, which
// are the codes of the function rows of the main keyword table (synonyms share one).
// A function node reads its parameters in one of the call forms of the parameter
// readers of QBExpression: W "(" ... ")" with parentheses, or after "the" either W
// alone or "the" W "of" F, where F is a single operand.
#pragma once

#include <cstdint>

#include "core/script/expression.h"

class QBExecPoint;
class QBScriptPoint;

enum QBFunctionId : uint16_t {
  QB_FN_ABS = 1,
  QB_FN_ACOS = 2,
  QB_FN_ALIASREFERENCE = 3,
  QB_FN_ALTERNATELANGUAGES = 4,
  QB_FN_ANNUITY = 5,
  QB_FN_ASIN = 6,
  QB_FN_ATAN = 7,
  QB_FN_ATAN2 = 8,
  QB_FN_AVERAGE = 9,              // "avg"
  QB_FN_BACKSCRIPTS = 10,
  QB_FN_BASECONVERT = 11,
  QB_FN_BASE64DECODE = 12,
  QB_FN_BASE64ENCODE = 13,
  QB_FN_BINARYDECODE = 14,
  QB_FN_BINARYENCODE = 15,
  QB_FN_BUILDNUMBER = 16,
  QB_FN_CACHEDURL = 17,           // "cachedurls"
  QB_FN_CAPSLOCKKEY = 18,
  QB_FN_CHARTONUM = 19,
  QB_FN_CLICKCHAR = 20,
  QB_FN_CLICKCHARCHUNK = 21,
  QB_FN_CLICKCHUNK = 22,
  QB_FN_CLICKFIELD = 23,
  QB_FN_CLICKH = 24,
  QB_FN_CLICKLINE = 25,
  QB_FN_CLICKLOC = 26,
  QB_FN_CLICKSTACK = 27,
  QB_FN_CLICKTEXT = 28,
  QB_FN_CLICKV = 29,
  QB_FN_CLIPBOARD = 30,
  QB_FN_COLORNAMES = 31,
  QB_FN_CMDKEY = 32,              // "commandkey", "ctrlkey"
  QB_FN_COMMANDNAMES = 33,
  QB_FN_COMPOUND = 34,
  QB_FN_COMPRESS = 35,
  QB_FN_CONSTANTNAMES = 36,
  QB_FN_CONTROLKEY = 37,
  QB_FN_COPYRESOURCE = 38,
  QB_FN_COS = 39,
  QB_FN_DATE = 40,
  QB_FN_DATEFORMAT = 41,
  QB_FN_DECOMPRESS = 42,
  QB_FN_DELETERESOURCE = 43,
  QB_FN_DIRECTORIES = 44,         // "folders"
  QB_FN_DISKSPACE = 45,
  QB_FN_DRIVERNAMES = 46,
  QB_FN_DRIVES = 47,              // "volumes"
  QB_FN_QBENCRYPT = 48,
  QB_FN_ENVIRONMENT = 49,
  QB_FN_EXISTENCE = 50,           // "exists"
  QB_FN_EXP = 51,
  QB_FN_EXP1 = 52,
  QB_FN_EXP10 = 53,
  QB_FN_EXP2 = 54,
  QB_FN_EXTENTS = 55,
  QB_FN_FILES = 56,
  QB_FN_FLUSHEVENTS = 57,
  QB_FN_FOCUSEDOBJECT = 58,
  QB_FN_FONTNAMES = 59,
  QB_FN_FONTSIZES = 60,
  QB_FN_FONTSTYLES = 61,
  QB_FN_FORMAT = 62,
  QB_FN_FOUNDCHUNK = 63,
  QB_FN_FOUNDFIELD = 64,
  QB_FN_FOUNDLINE = 65,
  QB_FN_FOUNDLOC = 66,
  QB_FN_FOUNDTEXT = 67,
  QB_FN_FRONTSCRIPTS = 68,
  QB_FN_FUNCTIONNAMES = 69,
  QB_FN_GETRESOURCE = 70,
  QB_FN_GETRESOURCES = 71,
  QB_FN_GLOBALLOC = 72,
  QB_FN_GLOBALNAMES = 73,         // "globals"
  QB_FN_HASMEMORY = 74,
  QB_FN_HEAPSPACE = 75,
  QB_FN_HOSTADDRESS = 76,
  QB_FN_HOSTADDRESSTONAME = 77,
  QB_FN_HOSTNAME = 78,
  QB_FN_HOSTNAMETOADDRESS = 79,
  QB_FN_INTERRUPT = 80,
  QB_FN_INTERSECT = 81,
  QB_FN_ISNUMBER = 82,
  QB_FN_ISOTOMAC = 83,
  QB_FN_ITEMOFFSET = 84,
  QB_FN_KEYS = 85,
  QB_FN_KEYSDOWN = 86,
  QB_FN_LEN = 87,                 // "length"
  QB_FN_LINEOFFSET = 90,
  QB_FN_LN = 91,
  QB_FN_LN1 = 92,
  QB_FN_LOCALLOC = 93,
  QB_FN_LOCALNAMES = 94,
  QB_FN_LOG10 = 95,
  QB_FN_LOG2 = 96,
  QB_FN_LONGFILEPATH = 97,
  QB_FN_MACTOISO = 98,
  QB_FN_MACHINE = 99,
  QB_FN_MAINSTACKS = 100,
  QB_FN_MATCHCHUNK = 101,
  QB_FN_MATCHTEXT = 102,
  QB_FN_MATRIXMULTIPLY = 103,
  QB_FN_MAX = 104,
  QB_FN_MCISENDSTRING = 105,
  QB_FN_MD5DIGEST = 106,
  QB_FN_ME = 107,
  QB_FN_MEDIAN = 108,
  QB_FN_MENUBUTTON = 109,         // "menuobject"
  QB_FN_MENUS = 110,
  QB_FN_MERGE = 111,
  QB_FN_MILLISEC = 112,           // "millisecond", "milliseconds", "millisecs"
  QB_FN_MIN = 113,
  QB_FN_MONTHNAMES = 114,
  QB_FN_MOUSE = 115,
  QB_FN_MOUSECHAR = 116,
  QB_FN_MOUSECHARCHUNK = 117,
  QB_FN_MOUSECHUNK = 118,
  QB_FN_MOUSECLICK = 119,
  QB_FN_MOUSECOLOR = 120,
  QB_FN_MOUSECONTROL = 121,
  QB_FN_MOUSEH = 122,
  QB_FN_MOUSELINE = 123,
  QB_FN_MOUSELOC = 124,
  QB_FN_MOUSESTACK = 125,
  QB_FN_MOUSETEXT = 126,
  QB_FN_MOUSEV = 127,
  QB_FN_MOVIE = 128,              // "movies"
  QB_FN_MOVINGCONTROLS = 129,
  QB_FN_NUMTOCHAR = 130,
  QB_FN_OFFSET = 131,
  QB_FN_OPENFILES = 132,
  QB_FN_OPENPROCESSES = 133,
  QB_FN_OPENPROCESSIDS = 134,
  QB_FN_OPENSOCKETS = 135,
  QB_FN_OPENSTACKS = 136,         // "windows"
  QB_FN_ALTKEY = 137,             // "optionkey"
  QB_FN_PEERADDRESS = 138,
  QB_FN_PARAM = 139,
  QB_FN_PARAMS = 140,
  QB_FN_PARAMCOUNT = 141,
  QB_FN_PENDINGMESSAGES = 142,
  QB_FN_PLATFORM = 143,
  QB_FN_PROCESSID = 144,
  QB_FN_PROCESSOR = 145,
  QB_FN_PROPERTYNAMES = 146,
  QB_FN_QTEFFECTS = 147,
  QB_FN_QTVERSION = 148,
  QB_FN_QUERYREGISTRY = 149,
  QB_FN_RANDOM = 150,
  QB_FN_RECORDCOMPRESSIONTYPES = 151,
  QB_FN_RECORDLOUDNESS = 152,
  QB_FN_REPLACETEXT = 153,
  QB_FN_RESULT = 154,
  QB_FN_ROUND = 155,
  QB_FN_SCREENCOLORS = 156,
  QB_FN_SCREENDEPTH = 157,
  QB_FN_SCREENLOC = 158,
  QB_FN_SCREENNAME = 159,
  QB_FN_SCREENRECT = 160,
  QB_FN_SCREENTYPE = 161,
  QB_FN_SCREENVENDOR = 162,
  QB_FN_SEC = 164,                // "seconds", "secs"
  QB_FN_SELECTEDBUTTON = 165,
  QB_FN_SELECTEDCHUNK = 166,
  QB_FN_SELECTEDFIELD = 167,
  QB_FN_SELECTEDIMAGE = 168,
  QB_FN_SELECTEDLINE = 169,       // "selectedlines"
  QB_FN_SELECTEDLOC = 170,
  QB_FN_HILITEDTEXT = 171,        // "selectedtext", "selection"
  QB_FN_SELECTEDGRAPHIC = 172,    // "selectedobject", "selectedobjects", "selobj", "selobjs"
  QB_FN_SETREGISTRY = 173,
  QB_FN_SETRESOURCE = 174,
  QB_FN_SHELL = 175,
  QB_FN_SHIFTKEY = 176,
  QB_FN_SHORTFILEPATH = 177,
  QB_FN_SIN = 178,
  QB_FN_SOUND = 179,
  QB_FN_SPECIALFOLDERPATH = 180,
  QB_FN_SQRT = 181,
  QB_FN_STACKS = 182,
  QB_FN_STACKSPACE = 183,
  QB_FN_STANDARDDEVIATION = 184,  // "stddev"
  QB_FN_STATROUND = 185,
  QB_FN_SUM = 186,
  QB_FN_SYSERROR = 187,
  QB_FN_SYSTEMVERSION = 188,
  QB_FN_TAN = 189,
  QB_FN_TARGET = 190,
  QB_FN_TEMPNAME = 191,
  QB_FN_TEMPLATEBUTTON = 192,
  QB_FN_TEMPLATECARD = 193,
  QB_FN_TEMPLATEFIELD = 194,
  QB_FN_TEMPLATEGROUP = 195,
  QB_FN_TEMPLATEIMAGE = 196,
  QB_FN_TEMPLATEGRAPHIC = 197,
  QB_FN_TEMPLATEEPS = 198,
  QB_FN_TEMPLATESCROLLBAR = 199,
  QB_FN_TEMPLATEAUDIOCLIP = 200,
  QB_FN_TEMPLATEVIDEOCLIP = 201,
  QB_FN_TEMPLATEPLAYER = 202,
  QB_FN_TEMPLATESTACK = 203,
  QB_FN_TEXTHEIGHTSUM = 204,
  QB_FN_TICK = 205,               // "ticks"
  QB_FN_TIME = 206,
  QB_FN_LOWER = 207,              // "tolower"
  QB_FN_TOUPPER = 208,            // "upper"
  QB_FN_CURRENTWINDOW = 209,      // "topstack", "topwindow"
  QB_FN_TRANSPOSE = 210,
  QB_FN_TRUNC = 211,
  QB_FN_UNIDECODE = 212,
  QB_FN_UNIENCODE = 213,
  QB_FN_URLDECODE = 214,
  QB_FN_URLENCODE = 215,
  QB_FN_URLSTATUS = 216,
  QB_FN_VALUE = 217,
  QB_FN_VARIABLENAMES = 218,
  QB_FN_VERSION = 219,
  QB_FN_WAITDEPTH = 220,
  QB_FN_WEEKDAYNAMES = 221,
  QB_FN_WITHIN = 223,
  QB_FN_WORDOFFSET = 224,
  QB_FN_DELETEREGISTRY = 225,
};

class QBFunction : public QBExpression {
 public:
  // Reads the call form of a function without parameters (parse_no_params).
  int parse(QBScriptPoint& sp, bool the) override;
  // A function class always supplies its own; the base has no value to give.
  int eval(QBExecPoint& ep) override;

 protected:
  // The form without parameters: after "the" only the position is recorded (a "()"
  // that follows is left for the surrounding expression); otherwise "()" must follow
  // the word exactly, else parse error 140.
  int parse_no_params(QBScriptPoint& sp, bool the);
  // Adds the function's own parse error after a reader's, at the current token, and
  // returns 0, so a failing reader leaves its error followed by the function's code.
  static int parseFailed(QBScriptPoint& sp, uint16_t code);
  // Evaluates a parameter as a number: a text must read as one (with the exec point's
  // convertOctals), an empty value is 0. Any failure, an array included, adds code at
  // the function's word and returns false.
  bool evalReal(QBExpression& param, QBExecPoint& ep, double& value, uint16_t code);
};
