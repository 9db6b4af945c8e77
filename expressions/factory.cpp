/*
 * Builds the syntax tree nodes for functions, operators, item lists, chunks and properties from
 * keyword codes. Each factory allocates a node and hands it back as a base class pointer, keeping
 * no copy, so the caller owns it and needs no concrete class. Ids without a class of their own
 * still yield a plain base node instead of null. Operator nodes also receive a rank, read from a
 * table that is computed during compilation. Assertions on that table stop the build when an
 * operator lacks a usable rank or when one of the two special ranks is shared.
 */
#include "core/script/nodefactory.h"

#include "core/script/keywords.h"

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/expression.h"
#include "core/script/scriptpoint.h"
#include "expressions/chunks/chunk.h"
#include "expressions/chunks/chunkcount.h"
#include "expressions/functions/binary.h"
#include "expressions/functions/compression.h"
#include "expressions/functions/datetime.h"
#include "expressions/functions/engineinfo.h"
#include "expressions/functions/exists.h"
#include "expressions/functions/filelists.h"
#include "expressions/functions/fonts.h"
#include "expressions/functions/format.h"
#include "expressions/functions/geometry.h"
#include "expressions/functions/media.h"
#include "expressions/functions/openfiles.h"
#include "expressions/functions/pointer.h"
#include "expressions/functions/registry.h"
#include "expressions/functions/screen.h"
#include "expressions/functions/selection.h"
#include "expressions/functions/stacks.h"
#include "expressions/functions/system.h"
#include "expressions/functions/urls.h"
#include "expressions/functions/function.h"
#include "expressions/functions/match.h"
#include "expressions/functions/math.h"
#include "expressions/functions/md5digest.h"
#include "expressions/functions/sockets.h"
#include "expressions/functions/offset.h"
#include "expressions/functions/scriptinfo.h"
#include "expressions/functions/scriptobjects.h"
#include "expressions/functions/matrix.h"
#include "expressions/functions/statistics.h"
#include "expressions/functions/textconversion.h"
#include "expressions/operators/arithmetic.h"
#include "expressions/operators/bitwise.h"
#include "expressions/operators/comparison.h"
#include "expressions/operators/concatenation.h"
#include "expressions/operators/grouping.h"
#include "expressions/operators/logic.h"
#include "expressions/operators/there.h"
#include "expressions/properties/property.h"
#include "platform/host.h"

namespace {

// A struct around the array, because a function cannot return a bare array and build_ranks has to
// return the whole table.
struct RankTable {
  // Indexed directly by operator id, from 0 to QB_OP_LAST. With the present ids that is 27 slots,
  // and slot 0 belongs to no operator.
  int32_t of[QB_OP_LAST + 1];
};

// Fills the table by id, so the order of the assignments does not matter. It runs during
// compilation, where an index past the array is a compile error and not a stray write. An id left
// out keeps the zero from the initialiser, which every_operator_ranked refuses as long as
// QB_RANK_OPEN_PAREN is above zero.
constexpr RankTable build_ranks() {
  RankTable t{};
  // No operator has id 0, but new_operator(0) still reads this slot and gives its plain node an
  // operand's rank, which the checks below keep above the rank of each operator.
  t.of[0] = QB_RANK_OPERAND;
  // The checks below make this strictly the lowest rank: no operator may rank under it and no
  // other may share it.
  t.of[QB_OP_GROUPING] = QB_RANK_OPEN_PAREN;
  t.of[QB_OP_NOT] = t.of[QB_OP_BITNOT] = QB_RANK_UNARY;
  t.of[QB_OP_POW] = QB_RANK_POWER;
  // These four have to tie so that they are taken from left to right: 12 / 2 * 3 is (12 / 2) * 3 =
  // 18, but would become 12 / (2 * 3) = 2 if times ranked higher.
  t.of[QB_OP_TIMES] = t.of[QB_OP_OVER] = t.of[QB_OP_DIV] = t.of[QB_OP_MOD] = QB_RANK_MULTIPLY;
  // The same holds here: 10 - 2 + 3 is 11 from the left, and would turn into 10 - (2 + 3) = 5 if
  // plus ranked above minus.
  t.of[QB_OP_PLUS] = t.of[QB_OP_MINUS] = QB_RANK_ADD;
  t.of[QB_OP_CONCAT] = t.of[QB_OP_CONCAT_SPACE] = QB_RANK_CONCAT;
  // The size comparisons, "contains" and "there is" go under one named rank and "is" goes with
  // equality under the next. Moving an id between the two regroups unparenthesised tests in
  // scripts wherever those ranks differ.
  t.of[QB_OP_THERE] = t.of[QB_OP_LESS] = t.of[QB_OP_LESS_EQUAL] = t.of[QB_OP_GREATER_EQUAL] =
      t.of[QB_OP_GREATER] = t.of[QB_OP_CONTAINS] = QB_RANK_RELATION;
  t.of[QB_OP_NOT_EQUAL] = t.of[QB_OP_EQUAL] = t.of[QB_OP_IS] = QB_RANK_EQUALITY;
  t.of[QB_OP_BITAND] = QB_RANK_BITAND;
  t.of[QB_OP_BITXOR] = QB_RANK_BITXOR;
  t.of[QB_OP_BITOR] = QB_RANK_BITOR;
  t.of[QB_OP_AND] = QB_RANK_AND;
  t.of[QB_OP_OR] = QB_RANK_OR;
  return t;
}

// As a constexpr object the table can be read by the static_asserts, and it is ready before any
// constructor of a static object runs, so new_operator does not depend on initialisation order.
constexpr RankTable kRanks = build_ranks();

// Counts from id 1, which leaves the operand slot 0 out. QB_RANK_POWER gives 1, from QB_OP_POW
// alone, and a rank that no operator holds gives 0.
constexpr int operators_of_rank(int32_t rank) {
  int n = 0;
  for (uint16_t id = 1; id <= QB_OP_LAST; ++id) n += kRanks.of[id] == rank ? 1 : 0;
  return n;
}

// Accepts ranks from QB_RANK_OPEN_PAREN up to, but not including, QB_RANK_OPERAND. The loop ends
// at QB_OP_LAST, so that constant has to move along when a higher id is added, or the new id goes
// unchecked.
constexpr bool every_operator_ranked() {
  for (uint16_t id = 1; id <= QB_OP_LAST; ++id) {
    if (kRanks.of[id] < QB_RANK_OPEN_PAREN || kRanks.of[id] >= QB_RANK_OPERAND) return false;
  }
  return true;
}

// A new operator id needs its rank here.
static_assert(every_operator_ranked());
// The parser's special cases: only "(" waits for its ")", and only "^" groups to the
// right.
static_assert(operators_of_rank(QB_RANK_OPEN_PAREN) == 1 && kRanks.of[QB_OP_GROUPING] == QB_RANK_OPEN_PAREN);
// Both halves are needed: a count of 1 does not say which operator holds the rank, and the second
// test pins it to QB_OP_POW. Giving another operator this rank stops the build, as it would
// otherwise be grouped to the right too.
static_assert(operators_of_rank(QB_RANK_POWER) == 1 && kRanks.of[QB_OP_POW] == QB_RANK_POWER);

}  // namespace

// Allocates the node for a function id. Where several ids share a class, a constructor argument
// tells them apart, so a new variant needs both a case here and a value the class understands. A
// node comes back for any id, so a caller cannot detect an unknown function by testing for null.
QBExpression* new_function(uint16_t id) {
  switch (id) {
    case QB_FN_EXISTENCE: return new QBExists;
    // One class serves these five ids, so the id itself goes in and is all the node has to tell
    // them apart.
    case QB_FN_DATE: case QB_FN_TIME: case QB_FN_DATEFORMAT: case QB_FN_MONTHNAMES: case QB_FN_WEEKDAYNAMES:
      return new QBDateFunction(static_cast<uint16_t>(id));
    case QB_FN_ABS: return new QBAbs;
    case QB_FN_ACOS: return new QBAcos;
    case QB_FN_ANNUITY: return new QBAnnuity;
    case QB_FN_ASIN: return new QBAsin;
    case QB_FN_ATAN: return new QBAtan;
    case QB_FN_ATAN2: return new QBAtan2;
    case QB_FN_AVERAGE: return new QBAverage;
    case QB_FN_COMPOUND: return new QBCompound;
    case QB_FN_COS: return new QBCos;
    case QB_FN_EXP: return new QBExp;
    case QB_FN_EXP1: return new QBExp1;
    case QB_FN_EXP10: return new QBExp10;
    case QB_FN_EXP2: return new QBExp2;
    case QB_FN_LN: return new QBLn;
    case QB_FN_LN1: return new QBLn1;
    case QB_FN_LOG10: return new QBLog10;
    case QB_FN_LOG2: return new QBLog2;
    case QB_FN_MATRIXMULTIPLY: return new QBMatrixmultiply;
    case QB_FN_MAX: return new QBMax;
    case QB_FN_MEDIAN: return new QBMedian;
    case QB_FN_MIN: return new QBMin;
    case QB_FN_RANDOM: return new QBRandom;
    case QB_FN_ROUND: return new QBRound;
    case QB_FN_SIN: return new QBSin;
    case QB_FN_SQRT: return new QBSqrt;
    case QB_FN_STANDARDDEVIATION: return new QBStandarddeviation;
    case QB_FN_STATROUND: return new QBStatround;
    case QB_FN_SUM: return new QBSum;
    case QB_FN_TAN: return new QBTan;
    case QB_FN_TRANSPOSE: return new QBTranspose;
    case QB_FN_TRUNC: return new QBTrunc;
    case QB_FN_BASECONVERT: return new QBBaseconvert;
    case QB_FN_BASE64DECODE: return new QBBase64decode;
    case QB_FN_BASE64ENCODE: return new QBBase64encode;
    case QB_FN_CHARTONUM: return new QBChartonum;
    case QB_FN_BINARYDECODE: return new QBBinarydecode;
    case QB_FN_BINARYENCODE: return new QBBinaryencode;
    case QB_FN_COMPRESS: return new QBCompress;
    case QB_FN_FORMAT: return new QBFormat;
    case QB_FN_MD5DIGEST: return new QBMd5digest;
    case QB_FN_HOSTNAME: return new QBHostname;
    // In this pair and the next, the flag is the only difference between two opposite functions.
    // Swapping it still compiles and quietly gives a script the other one.
    case QB_FN_HOSTADDRESS: return new QBHostaddress(false);
    case QB_FN_PEERADDRESS: return new QBHostaddress(true);
    case QB_FN_HOSTADDRESSTONAME: return new QBHostlookup(true);
    case QB_FN_HOSTNAMETOADDRESS: return new QBHostlookup(false);
    case QB_FN_OPENSOCKETS: return new QBOpensockets;
    case QB_FN_FONTNAMES: return new QBFontnames;
    case QB_FN_FONTSIZES: return new QBFontsizes;
    case QB_FN_FONTSTYLES: return new QBFontstyles;
    case QB_FN_DECOMPRESS: return new QBDecompress;
    case QB_FN_QBENCRYPT: return new QBQbencrypt;
    case QB_FN_ISNUMBER: return new QBIsnumber;
    case QB_FN_ISOTOMAC: return new QBIsotomac;
    case QB_FN_LEN: return new QBLen;
    case QB_FN_MACTOISO: return new QBMactoiso;
    case QB_FN_NUMTOCHAR: return new QBNumtochar;
    case QB_FN_LOWER: return new QBLower;
    case QB_FN_TOUPPER: return new QBToupper;
    case QB_FN_UNIDECODE: return new QBUnidecode;
    case QB_FN_UNIENCODE: return new QBUniencode;
    case QB_FN_URLDECODE: return new QBUrldecode;
    case QB_FN_URLENCODE: return new QBUrlencode;
    case QB_FN_OFFSET: return new QBOffset;
    case QB_FN_ITEMOFFSET: return new QBItemoffset;
    case QB_FN_LINEOFFSET: return new QBLineoffset;
    case QB_FN_WORDOFFSET: return new QBWordoffset;
    case QB_FN_MATCHCHUNK: return new QBMatchchunk;
    case QB_FN_MATCHTEXT: return new QBMatchtext;
    case QB_FN_REPLACETEXT: return new QBReplacetext;
    case QB_FN_PARAM: return new QBParam;
    case QB_FN_PARAMS: return new QBParams;
    case QB_FN_PARAMCOUNT: return new QBParamcount;
    case QB_FN_LOCALNAMES: return new QBLocalnames;
    case QB_FN_VARIABLENAMES: return new QBVariablenames;
    case QB_FN_GLOBALNAMES: return new QBGlobalnames;
    case QB_FN_RESULT: return new QBResult;
    case QB_FN_COMMANDNAMES: return new QBCommandnames;
    case QB_FN_CONSTANTNAMES: return new QBConstantnames;
    case QB_FN_FUNCTIONNAMES: return new QBFunctionnames;
    case QB_FN_PROPERTYNAMES: return new QBPropertynames;
    case QB_FN_KEYS: return new QBKeys;
    case QB_FN_EXTENTS: return new QBExtents;
    case QB_FN_VALUE: return new QBValue;
    case QB_FN_MERGE: return new QBMerge;
    case QB_FN_ENVIRONMENT: return new QBEnvironment;
    case QB_FN_VERSION: return new QBVersion;
    case QB_FN_BUILDNUMBER: return new QBBuildnumber;
    case QB_FN_PROCESSID: return new QBProcessid;
    // These five share a class and differ in the os_ name handed over. The name is passed on
    // without a call, so nothing is asked of the system at this point.
    case QB_FN_PLATFORM: return new QBHostText(os_platform);
    case QB_FN_SYSTEMVERSION: return new QBHostText(os_system_version);
    case QB_FN_MACHINE: return new QBHostText(os_machine);
    case QB_FN_PROCESSOR: return new QBHostText(os_processor);
    case QB_FN_TEMPNAME: return new QBHostText(os_temp_name);
    case QB_FN_SYSERROR: return new QBSyserror;
    case QB_FN_FILES: return new QBFileList(true);
    case QB_FN_DIRECTORIES: return new QBFileList(false);
    // Both ids end in the same node without an argument, so the node cannot know which of the two
    // functions the script named.
    case QB_FN_HEAPSPACE:
    case QB_FN_STACKSPACE: return new QBHeapspace;
    case QB_FN_HASMEMORY: return new QBHasmemory;
    case QB_FN_INTERRUPT: return new QBInterrupt;
    case QB_FN_WAITDEPTH: return new QBWaitdepth;
    case QB_FN_PENDINGMESSAGES: return new QBPendingmessages;
    case QB_FN_MOVINGCONTROLS: return new QBMovingcontrols;
    case QB_FN_SEC: return new QBSec;
    case QB_FN_TICK: return new QBTick;
    case QB_FN_MILLISEC: return new QBMillisec;
    case QB_FN_FLUSHEVENTS: return new QBFlushevents;
    case QB_FN_ME: return new QBMe;
    case QB_FN_TARGET: return new QBTarget;
    case QB_FN_FRONTSCRIPTS: return new QBFrontscripts;
    case QB_FN_BACKSCRIPTS: return new QBBackscripts;
    case QB_FN_MOUSE: return new QBMouse;
    case QB_FN_MOUSECLICK: return new QBMouseclick;
    // Each QBPlace value combines the source, mouse or click, with the part wanted, so one
    // argument is enough for the six functions.
    case QB_FN_MOUSEH: return new QBPlaceFunction(QBPlace::MouseH);
    case QB_FN_MOUSEV: return new QBPlaceFunction(QBPlace::MouseV);
    case QB_FN_MOUSELOC: return new QBPlaceFunction(QBPlace::MouseLoc);
    case QB_FN_CLICKH: return new QBPlaceFunction(QBPlace::ClickH);
    case QB_FN_CLICKV: return new QBPlaceFunction(QBPlace::ClickV);
    case QB_FN_CLICKLOC: return new QBPlaceFunction(QBPlace::ClickLoc);
    // The next fourteen cases combine two independent choices: where the text range comes from and
    // in which form it is returned. A new combination of existing values needs a case here and an
    // id, but no new class.
    case QB_FN_CLICKCHAR: return new QBFieldRangeFunction(QBFieldSource::Click, QBRangeValue::Char);
    case QB_FN_CLICKCHARCHUNK: return new QBFieldRangeFunction(QBFieldSource::Click, QBRangeValue::CharChunk);
    // For click and mouse the plain chunk function asks for a word chunk, and the character form
    // has its own id. For found and selected text, further down, the plain chunk function asks for
    // a character chunk.
    case QB_FN_CLICKCHUNK: return new QBFieldRangeFunction(QBFieldSource::Click, QBRangeValue::WordChunk);
    case QB_FN_CLICKLINE: return new QBFieldRangeFunction(QBFieldSource::Click, QBRangeValue::Line);
    case QB_FN_CLICKTEXT: return new QBFieldRangeFunction(QBFieldSource::Click, QBRangeValue::Text);
    case QB_FN_MOUSECHAR: return new QBFieldRangeFunction(QBFieldSource::Mouse, QBRangeValue::Char);
    case QB_FN_MOUSECHARCHUNK: return new QBFieldRangeFunction(QBFieldSource::Mouse, QBRangeValue::CharChunk);
    case QB_FN_MOUSECHUNK: return new QBFieldRangeFunction(QBFieldSource::Mouse, QBRangeValue::WordChunk);
    case QB_FN_MOUSELINE: return new QBFieldRangeFunction(QBFieldSource::Mouse, QBRangeValue::Line);
    case QB_FN_MOUSETEXT: return new QBFieldRangeFunction(QBFieldSource::Mouse, QBRangeValue::Text);
    case QB_FN_FOUNDCHUNK: return new QBFieldRangeFunction(QBFieldSource::Found, QBRangeValue::CharChunk);
    case QB_FN_FOUNDLINE: return new QBFieldRangeFunction(QBFieldSource::Found, QBRangeValue::Line);
    case QB_FN_FOUNDLOC: return new QBFieldRangeFunction(QBFieldSource::Found, QBRangeValue::Loc);
    case QB_FN_FOUNDTEXT: return new QBFieldRangeFunction(QBFieldSource::Found, QBRangeValue::Text);
    // The selection has its own class for ranges but takes the same QBRangeValue forms. Only
    // selectedField, below, reaches it through QBFieldSource.
    case QB_FN_SELECTEDCHUNK: return new QBSelectedRange(QBRangeValue::CharChunk);
    case QB_FN_SELECTEDLINE: return new QBSelectedRange(QBRangeValue::Line);
    case QB_FN_SELECTEDLOC: return new QBSelectedRange(QBRangeValue::Loc);
    case QB_FN_HILITEDTEXT: return new QBSelectedRange(QBRangeValue::Text);
    case QB_FN_CLICKFIELD: return new QBFieldNameFunction(QBFieldSource::Click);
    case QB_FN_FOUNDFIELD: return new QBFieldNameFunction(QBFieldSource::Found);
    case QB_FN_SELECTEDFIELD: return new QBFieldNameFunction(QBFieldSource::Selection);
    case QB_FN_SELECTEDBUTTON: return new QBSelectedbutton;
    case QB_FN_SELECTEDGRAPHIC: return new QBSelectedobjects;
    case QB_FN_CLICKSTACK: return new QBClickstack;
    case QB_FN_MENUBUTTON: return new QBMenuobject;
    case QB_FN_MENUS: return new QBMenus;
    case QB_FN_CLIPBOARD: return new QBClipboardFunction;
    case QB_FN_MOUSECOLOR: return new QBMousecolor;
    case QB_FN_MOUSESTACK: return new QBMousestack;
    case QB_FN_MOUSECONTROL: return new QBMousecontrol;
    // The arguments 1, 2, 4 and 0x80 are separate single bits. The command and control key
    // functions both pass 2, so they build identical nodes and a script cannot tell them apart.
    case QB_FN_SHIFTKEY: return new QBModifierKey(1);
    case QB_FN_CMDKEY:
    case QB_FN_CONTROLKEY: return new QBModifierKey(2);
    case QB_FN_ALTKEY: return new QBModifierKey(4);
    case QB_FN_CAPSLOCKKEY: return new QBModifierKey(0x80);
    case QB_FN_KEYSDOWN: return new QBKeysdown;
    case QB_FN_CURRENTWINDOW: return new QBTopstack;
    case QB_FN_MAINSTACKS: return new QBMainstacks;
    case QB_FN_OPENSTACKS: return new QBOpenstacks(false);
    case QB_FN_STACKS: return new QBOpenstacks(true);
    case QB_FN_FOCUSEDOBJECT: return new QBFocusedobject;
    case QB_FN_TEXTHEIGHTSUM: return new QBTextheightsum;
    case QB_FN_WITHIN: return new QBWithin;
    case QB_FN_INTERSECT: return new QBIntersect;
    case QB_FN_GLOBALLOC: return new QBLocTransform(true);
    case QB_FN_LOCALLOC: return new QBLocTransform(false);
    case QB_FN_SCREENCOLORS: return new QBScreenFunction(QBScreenFact::Colors);
    case QB_FN_SCREENDEPTH: return new QBScreenFunction(QBScreenFact::Depth);
    case QB_FN_SCREENLOC: return new QBScreenFunction(QBScreenFact::Loc);
    case QB_FN_SCREENRECT: return new QBScreenFunction(QBScreenFact::Rect);
    case QB_FN_SCREENNAME: return new QBScreenFunction(QBScreenFact::Name);
    case QB_FN_SCREENTYPE: return new QBScreenFunction(QBScreenFact::Type);
    case QB_FN_SCREENVENDOR: return new QBScreenFunction(QBScreenFact::Vendor);
    case QB_FN_COLORNAMES: return new QBColornames;
    case QB_FN_QTEFFECTS: return new QBMediaFunction(QBMediaFact::QtEffects);
    case QB_FN_QTVERSION: return new QBMediaFunction(QBMediaFact::QtVersion);
    case QB_FN_RECORDCOMPRESSIONTYPES: return new QBMediaFunction(QBMediaFact::RecordCompressionTypes);
    case QB_FN_RECORDLOUDNESS: return new QBMediaFunction(QBMediaFact::RecordLoudness);
    case QB_FN_SOUND: return new QBMediaFunction(QBMediaFact::Sound);
    case QB_FN_MOVIE: return new QBMediaFunction(QBMediaFact::Movie);
    case QB_FN_URLSTATUS: return new QBUrlstatus;
    case QB_FN_CACHEDURL: return new QBCachedurls;
    case QB_FN_OPENFILES: return new QBOpenfiles;
    case QB_FN_OPENPROCESSES: return new QBOpenprocesses(false);
    case QB_FN_OPENPROCESSIDS: return new QBOpenprocesses(true);
    case QB_FN_DISKSPACE: return new QBDiskspace;
    case QB_FN_DRIVES: return new QBDrives(false);
    case QB_FN_DRIVERNAMES: return new QBDrives(true);
    case QB_FN_SPECIALFOLDERPATH: return new QBPathFunction(QBPathQuery::SpecialFolder);
    case QB_FN_LONGFILEPATH: return new QBPathFunction(QBPathQuery::LongPath);
    case QB_FN_SHORTFILEPATH: return new QBPathFunction(QBPathQuery::ShortPath);
    case QB_FN_ALIASREFERENCE: return new QBPathFunction(QBPathQuery::Alias);
    case QB_FN_ALTERNATELANGUAGES: return new QBAlternatelanguages;
    case QB_FN_SHELL: return new QBShell;
    case QB_FN_QUERYREGISTRY: return new QBRegistryFunction(QBRegistryCall::Query);
    case QB_FN_SETREGISTRY: return new QBRegistryFunction(QBRegistryCall::Set);
    case QB_FN_DELETEREGISTRY: return new QBRegistryFunction(QBRegistryCall::Delete);
    case QB_FN_MCISENDSTRING: return new QBMcisendstring;
    // The five labels share one statement and the id passed on says which call is meant. An id
    // dropped from this list would fall to the default, where it still parses but fails when
    // evaluated.
    case QB_FN_COPYRESOURCE:
    case QB_FN_DELETERESOURCE:
    case QB_FN_GETRESOURCE:
    case QB_FN_GETRESOURCES:
    case QB_FN_SETRESOURCE: return new QBResourceFunction(static_cast<uint16_t>(id));
    default:
      // selectedImage and the template words name objects only as the start of a
      // chunk: as functions they parse and fail when evaluated, as the ids outside
      // the table do.
      return new QBExpression;
  }
}

// An item list is an operator node without an operator id. It therefore does not go through
// new_operator, takes no rank from kRanks and keeps whatever rank its constructor leaves.
QBOperator* new_item_list() { return new QBItemList; }

QBExpression* new_chunk() { return new QBChunk(false); }

QBExpression* new_chunk_count() { return new QBChunkCount; }

QBExpression* new_property() { return new QBProperty; }

// Lets a parser ask about a chunk count without seeing QBChunkCount. The script point is handed on
// by reference, so anything follows() does to the position reaches the caller.
bool new_chunk_count_follows(QBScriptPoint& sp) { return QBChunkCount::follows(sp); }

// Picks the class first and sets the rank in one place afterwards, so no case has to repeat it. Id
// 10, for example, gives a QBPlus with kRanks.of[10], which is QB_RANK_ADD. A node created
// directly with new misses this step.
QBOperator* new_operator(uint16_t id) {
  QBOperator* node;
  switch (id) {
    case QB_OP_GROUPING: node = new QBGrouping; break;
    case QB_OP_NOT: node = new QBNot; break;
    case QB_OP_BITNOT: node = new QBBitNot; break;
    case QB_OP_POW: node = new QBPow; break;
    case QB_OP_THERE: node = new QBThere; break;
    case QB_OP_TIMES: node = new QBTimes; break;
    case QB_OP_OVER: node = new QBOver; break;
    case QB_OP_DIV: node = new QBDiv; break;
    case QB_OP_MOD: node = new QBMod; break;
    case QB_OP_PLUS: node = new QBPlus; break;
    case QB_OP_MINUS: node = new QBMinus; break;
    case QB_OP_CONCAT: node = new QBConcat; break;
    case QB_OP_CONCAT_SPACE: node = new QBConcatSpace; break;
    case QB_OP_LESS: node = new QBLessThan; break;
    case QB_OP_LESS_EQUAL: node = new QBLessThanEqual; break;
    case QB_OP_GREATER_EQUAL: node = new QBGreaterThanEqual; break;
    case QB_OP_GREATER: node = new QBGreaterThan; break;
    case QB_OP_CONTAINS: node = new QBContains; break;
    case QB_OP_NOT_EQUAL: node = new QBNotEqual; break;
    case QB_OP_EQUAL: node = new QBEqual; break;
    case QB_OP_IS: node = new QBIs; break;
    case QB_OP_BITAND: node = new QBBitAnd; break;
    case QB_OP_BITXOR: node = new QBBitXor; break;
    case QB_OP_BITOR: node = new QBBitOr; break;
    case QB_OP_AND: node = new QBAnd; break;
    case QB_OP_OR: node = new QBOr; break;
    // Id 0 and ids above QB_OP_LAST end here. So does a new operator id that has a rank but no
    // case, and the build does not notice, because the assertions check the table and not this
    // switch.
    default: node = new QBOperator; break;
  }
  // The bound keeps the lookup inside the table: id 26 reads the last slot, while id 27 leaves the
  // rank as the constructor set it. The id is unsigned, so no lower bound is needed.
  if (node != nullptr && id <= QB_OP_LAST) node->setRank(kRanks.of[id]);
  return node;
}
