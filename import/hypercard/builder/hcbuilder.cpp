/*
 * Turns the records of a HyperCard stack that is already read into a QBStack with its cards,
 * groups, controls, images and audio clips. The steps run in a fixed order: the stack itself, a
 * sorted picture index, backgrounds, cards, leftover pictures, icon and cursor groups, then
 * sounds. Later steps lean on earlier ones: cards look up finished background groups, and set the
 * visibility that the picture step reads. The source records change on the way, as bitmaps get
 * their visibility and sounds give up their samples. A failed step ends the build with a null
 * result, while a missing background or an oversized picture is only logged.
 */
#include "import/hypercard/builder/hcbuilder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "controls/button/button.h"
#include "controls/field/field.h"
#include "controls/scrollbar/scrollbar.h"
#include "core/base/memory.h"
#include "core/script/expression.h"
#include "core/script/handlercall.h"
#include "core/script/propertyids.h"
#include "core/values/execpoint.h"
#include "expressions/base/globals.h"
#include "import/hypercard/reader/hcstack.h"
#include "import/hypercard/reader/hctext.h"
#include "media/audio/audioclip.h"
#include "media/formats/decoded_image.h"
#include "media/image/image.h"
#include "media/pixels/image_pixels.h"
#include "objects/base/textstyle.h"
#include "objects/control/group.h"
#include "objects/stack/card.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"

namespace {

// Flags bytes of cards and backgrounds.
constexpr uint8_t kHcDontSearch = 0x08;
// Tested inverted: a set bit makes the picture of the card or background invisible, but the
// picture is still built.
constexpr uint8_t kHcHidePicture = 0x20;
constexpr uint8_t kHcCantDelete = 0x40;

// Part flags: A is the byte at 5, B the byte at 14.
constexpr uint8_t kHcHidden = 0x80;             // A
constexpr uint8_t kHcLockText = 0x01;           // A
constexpr uint8_t kHcAutoTab = 0x02;            // A
constexpr uint8_t kHcNoFixedHeight = 0x04;      // A
constexpr uint8_t kHcSharedText = 0x08;         // A
constexpr uint8_t kHcFieldDontSearch = 0x10;    // A
constexpr uint8_t kHcDontWrap = 0x20;           // A
constexpr uint8_t kHcMultipleLines = 0x10;      // B
constexpr uint8_t kHcWideMargins = 0x20;        // B
constexpr uint8_t kHcShowLines = 0x40;          // B
constexpr uint8_t kHcAutoSelect = 0x80;         // B
// Read from the unconverted style word, because outline is shown as white text instead of a text
// style.
constexpr uint16_t kHcOutline = 0x800;          // the raw text style word

// The same bit is kHcLockText for a field, so the flags may only be tested once the part's type is
// known.
constexpr uint8_t kHcButtonDisabled = 0x01;     // A
// The family is a number from 0 to 15 in the low four bits, not a set of flags. 0 means no family.
constexpr uint8_t kHcFamily = 0x0F;             // B
constexpr uint8_t kHcOwnHilite = 0x10;          // B: not sharedHilite
constexpr uint8_t kHcAutoHilite = 0x20;         // B
// The state a shared hilite starts with. makeButton stores it under card 0, and does so only when
// kHcOwnHilite is clear.
constexpr uint8_t kHcSharedHiliteOn = 0x40;     // B
constexpr uint8_t kHcShowName = 0x80;           // B

// The numbers are the style values of the part record, so they must not be renumbered. A value
// without a name here falls through the switch in makeField and adds no style flags.
enum class QBHcFieldStyle : uint8_t { kTransparent = 0, kOpaque = 1, kRectangle = 2, kShadow = 4, kScrolling = 7 };

// These too are the record's own numbers, with a gap at 7. A style that is not listed matches no
// row of kButtonStyles, and the button then keeps just the flags gathered from the template and
// the record.
enum class QBHcButtonStyle : uint8_t {
  kTransparent = 0,
  kOpaque = 1,
  kRectangle = 2,
  kRoundRect = 3,
  kShadow = 4,
  kCheckBox = 5,
  kRadioButton = 6,
  kStandard = 8,
  kDefault = 9,
  kOval = 10,
  kPopup = 11,
};

// What each HyperCard button style adds to the flags.
struct ButtonStyleFlags {
  QBHcButtonStyle style;
  uint32_t flags;
};
// makeButton ORs a matching row onto flags it has already masked, so a row can add bits but never
// clear one. A bit that some style must not have therefore has to be missing from kButtonKeptFlags
// as well.
constexpr ButtonStyleFlags kButtonStyles[] = {
    {QBHcButtonStyle::kTransparent, uint32_t{QB_BSTYLE_RECTANGLE} | QB_FLAG_THREE_D},
    {QBHcButtonStyle::kOpaque, uint32_t{QB_BSTYLE_RECTANGLE} | QB_FLAG_OPAQUE | QB_FLAG_THREE_D | QB_BUTTON_HILITE_FILL},
    {QBHcButtonStyle::kRectangle, uint32_t{QB_BSTYLE_RECTANGLE} | QB_FLAG_SHOW_BORDER | QB_FLAG_OPAQUE | QB_FLAG_THREE_D |
                                      QB_BUTTON_ARM_BORDER | QB_BUTTON_HILITE_FILL | QB_BUTTON_HILITE_BORDER},
    {QBHcButtonStyle::kRoundRect, uint32_t{QB_BSTYLE_ROUNDRECT} | QB_FLAG_SHOW_BORDER | QB_FLAG_OPAQUE | QB_BUTTON_HILITE_FILL},
    {QBHcButtonStyle::kShadow, uint32_t{QB_BSTYLE_RECTANGLE} | QB_FLAG_SHOW_BORDER | QB_FLAG_OPAQUE | QB_FLAG_SHADOW |
                                   QB_BUTTON_HILITE_FILL | QB_BUTTON_HILITE_BORDER},
    {QBHcButtonStyle::kCheckBox, uint32_t{QB_BSTYLE_CHECKBOX} | QB_FLAG_THREE_D},
    {QBHcButtonStyle::kRadioButton, uint32_t{QB_BSTYLE_RADIO} | QB_FLAG_THREE_D},
    {QBHcButtonStyle::kStandard, uint32_t{QB_BSTYLE_STANDARD} | QB_FLAG_SHOW_BORDER | QB_FLAG_OPAQUE | QB_FLAG_THREE_D |
                                     QB_BUTTON_ARM_BORDER | QB_BUTTON_HILITE_FILL | QB_BUTTON_HILITE_BORDER},
    {QBHcButtonStyle::kDefault, uint32_t{QB_BSTYLE_STANDARD} | QB_FLAG_SHOW_BORDER | QB_FLAG_OPAQUE | QB_FLAG_THREE_D |
                                    QB_BUTTON_DEFAULT | QB_BUTTON_ARM_BORDER | QB_BUTTON_HILITE_FILL |
                                    QB_BUTTON_HILITE_BORDER},
    {QBHcButtonStyle::kOval, uint32_t{QB_BSTYLE_OVAL} | QB_BUTTON_HILITE_FILL},
    {QBHcButtonStyle::kPopup, uint32_t{QB_BSTYLE_MENU} | QB_FLAG_SHOW_BORDER | QB_FLAG_OPAQUE | QB_FLAG_THREE_D | QB_ALIGN_CENTER |
                                  QB_BUTTON_ARM_BORDER},
};

// What a button keeps of a new button's flags: threeD, visible, disabled, autoArm,
// default and the record's presence bits among them.
constexpr uint32_t kButtonKeptFlags = 0x0FF85918;

// A button showing an icon has a font of its own, small enough for a label below it.
constexpr uint16_t kIconFontSize = 9;
constexpr uint16_t kIconTextHeight = 12;
// A plain part of this size whose font is not found gets no font of its own in makeButton.
constexpr uint16_t kPlainSize = 12;

// The engine icon like each icon that HyperCard has built in: {HyperCard id, engine id}.
struct IconPair {
  // The id as a button record names it. The field is 16 bits wide, so an id above 65535 can match
  // no row.
  uint16_t hc;
  uint16_t engine;
};
// Several HyperCard icons may share one engine icon, as 1000 and 1001 both become 344. The search
// runs from the top and stops at the first match, so the rows need no sorting.
constexpr IconPair kIconMap[] = {
    {3071, 304},
    {5472, 319}, {21449, 319}, {24317, 319}, {30557, 319},
    {902, 320}, {1014, 320}, {6043, 320}, {8347, 320}, {9301, 320}, {15420, 320},
    {1013, 321}, {6044, 321}, {8348, 321}, {16560, 321}, {26425, 321}, {27009, 321},
    {766, 322}, {24830, 322}, {26865, 322}, {29903, 322},
    {2335, 324}, {2730, 324}, {3584, 324}, {6724, 324},
    {4895, 325}, {16692, 325}, {29019, 325}, {32488, 325},
    {1015, 328},
    {3333, 330}, {11216, 330}, {11714, 330}, {13149, 330}, {16321, 330}, {17169, 330}, {17264, 330}, {23078, 330}, {24694, 330}, {25002, 330}, {26635, 330}, {29589, 330}, {32462, 330},
    {2, 331},
    {1007, 335},
    {1008, 336},
    {4432, 337}, {15972, 337},
    {4263, 338}, {8961, 338}, {12722, 338}, {21209, 338}, {22855, 338},
    {18814, 339}, {24753, 339}, {49056, 339},
    {24081, 341},
    {1004, 342}, {12195, 342},
    {1005, 343}, {31885, 343},
    {1000, 344}, {1001, 344}, {21711, 344}, {32670, 344},
    {3430, 345}, {17481, 345},
    {11645, 346},
    {10181, 348}, {20186, 348}, {49124, 348},
    {59457, 349},
    {15993, 350}, {20098, 350}, {22978, 350}, {27328, 350},
    {1011, 351},
    {8323, 352}, {10935, 352}, {11045, 352}, {13744, 352}, {13745, 352}, {20689, 352},
    {2181, 353}, {21700, 353}, {21847, 353},
    {1009, 354},
    {17214, 356}, {27056, 356},
    {16735, 357},
    {7012, 358}, {18222, 358}, {18223, 358},
    {1006, 359}, {1019, 359},
    {28022, 360}, {28023, 360}, {28024, 360},
    {1020, 361}, {2002, 361}, {2507, 361}, {8980, 361}, {12411, 361}, {19638, 361}, {21060, 361}, {31685, 361},
    {19678, 362},
    {2478, 363},
    {14767, 364},
    {26020, 365},
    {15279, 366},
    {8349, 367}, {8964, 367}, {17779, 367}, {19381, 367}, {23718, 367}, {28810, 367},
    {8350, 368}, {8419, 368}, {8979, 368}, {9104, 368}, {22308, 368}, {23717, 368}, {27969, 368}, {28811, 368},
    {17357, 369}, {20965, 369},
    {1018, 370}, {9761, 370}, {27774, 370},
    {21437, 371},
    {2101, 372},
    {2102, 373},
    {2103, 374},
    {2104, 375},
    {2105, 376},
    {2106, 377},
    {8538, 378}, {29654, 378},
    {1002, 379}, {1003, 379}, {26884, 379},
    {17343, 380},
    {25309, 383},
    {6560, 384},
    {3358, 385},
    {49012, 386}, {49014, 386},
    {1017, 387}, {17838, 387}, {17890, 387}, {17937, 387}, {20696, 387},
    {10610, 388}, {17896, 388}, {23613, 388},
    {6491, 389}, {18607, 389},
    {49049, 390},
    {49048, 391},
    {49047, 392},
    {49046, 393},
    {26665, 394}, {49044, 394}, {49045, 394}, {59013, 394},
    {290, 395}, {7142, 395}, {16344, 395},
    {1012, 396}, {2162, 396}, {6720, 396}, {7417, 396}, {14953, 396}, {29114, 396},
    {1016, 601}, {3835, 601}, {6464, 601}, {9120, 601},
    {6179, 602}, {19162, 602}, {29484, 602}, {32650, 602},
    {1, 604},
    {6544, 605}, {65535, 605},
    {11260, 606},
    {21573, 805},
    {21574, 806},
    {21575, 807},
    {21576, 808},
};
// Adding or removing a row means changing this count too, which catches a row lost by accident.
static_assert(sizeof kIconMap / sizeof kIconMap[0] == 191, "the icon map has 191 HyperCard icons");
// What an icon that the map does not hold shows.
constexpr uint16_t kUnknownIcon = 330;
constexpr uint8_t kHcAlignCenter = 1;
// 255 is -1 held in an unsigned byte. Any value other than this and 1 adds no alignment flag.
constexpr uint8_t kHcAlignRight = 255;

// What a field keeps of a new field's flags.
constexpr uint32_t kFieldKeptFlags = 0xFFE23F18;

// Besides being the stack's own font, this is the fallback for parts whose font id is not found,
// and the label font of buttons with an icon.
constexpr char kStackFont[] = "helvetica";
constexpr uint16_t kStackFontSize = 12;
constexpr uint16_t kStackTextHeight = 16;

// paintCompression's value for the engine's own run-length form.
constexpr uint16_t kRunLengthForm = 6;

constexpr char kIconGroup[] = "HC Icons";
constexpr char kCursorGroup[] = "HC cursors";

// Answers a pointer into the given path, so it lives no longer than the path does. "/stacks/Home"
// gives "Home", a path without a slash comes back whole, and one ending in a slash gives an empty
// name.
const char* last_part(const char* path) {
  const char* slash = strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

// Copies the template object when there is one and otherwise makes a default object. The copy
// constructor reports trouble through ok, and a half-made copy is dropped, so callers have just a
// null result to test.
template <class T>
std::unique_ptr<T> from_template(const T* model) {
  if (model == nullptr) return std::unique_ptr<T>(new T);
  bool ok = true;
  std::unique_ptr<T> made(new T(*model, ok));
  if (made != nullptr && !ok) made.reset();
  return made;
}

}  // namespace

// Tries the stack's own icons, then the built-in map, then falls back to kUnknownIcon. Id 1000
// becomes 344 unless the stack brings its own icon 1000. An id found in neither place becomes 330,
// while 0 stays 0 and means no icon.
uint32_t hcimport_map_icon_id(const QBHcstack& stack, uint32_t id) {
  if (id == 0) return 0;
  // The stack's icons come first because one may reuse a built-in number. Its id can stay as it
  // is, since makeImage gives the imported image that same id.
  for (const QBHcbitmap* icon : stack.icons) {
    if (icon->id == id) return id;
  }
  for (const IconPair& pair : kIconMap) {
    if (pair.hc == id) return pair.engine;
  }
  return kUnknownIcon;
}

QBHcbuilder::QBHcbuilder(QBHcstack& source) : source_(source), log_(source.log), maxId_(source.maxId) {}

// Frees the lookup arrays but not the controls and groups they point at, which were handed to the
// stack. The loop stops at builtCount_, so after a failed build it touches no entry that was never
// set up.
QBHcbuilder::~QBHcbuilder() {
  for (uint32_t i = 0; i < builtCount_; i++) engine_delete(built_[i].parts);
  engine_delete(built_);
  engine_delete(bitmaps_);
  engine_delete(takenBitmaps_);
}

// Counting starts from the source's maxId: if that is 40, the first new control gets 41. Ids taken
// over from the source do not pass through here.
uint32_t QBHcbuilder::newId() { return ++maxId_; }

// Gives the finished stack to the caller, or null on failure, in which case the unique_ptr
// destroys whatever had been built so far.
std::unique_ptr<QBStack> QBHcbuilder::build(const char* fileName) {
  std::unique_ptr<QBStack> stack = from_template(QBtemplatestack);
  if (stack == nullptr || !buildStack(*stack, fileName)) return nullptr;
  // Pictures by id, for the cards and backgrounds to find theirs.
  bitmapCount_ = source_.bitmaps.count();
  if (bitmapCount_ != 0) {
    bitmaps_ = engine_alloc_array<QBHcbitmap*>(bitmapCount_);
    takenBitmaps_ = engine_alloc_array<bool>(bitmapCount_);
    if (bitmaps_ == nullptr || takenBitmaps_ == nullptr) return nullptr;
    std::copy(source_.bitmaps.begin(), source_.bitmaps.end(), bitmaps_);
    // findBitmap searches by halving and needs this order. The sort is stable, so of two pictures
    // with the same id the earlier one in the source is the one found.
    std::stable_sort(bitmaps_, bitmaps_ + bitmapCount_,
                     [](const QBHcbitmap* a, const QBHcbitmap* b) { return a->id < b->id; });
    // Runs parallel to the sorted bitmaps_: entry i tells whether a background has already made
    // the image of bitmaps_[i].
    std::fill(takenBitmaps_, takenBitmaps_ + bitmapCount_, false);
  }
  // Must come before the cards, which place the finished background groups and give texts to their
  // parts.
  if (!buildBackgrounds(*stack)) return nullptr;
  // Follows the stack's order list, which also holds the marked state of a card.
  for (uint32_t i = 0; i < source_.orderCount; i++) {
    if (!buildCard(*stack, *source_.order[i].card, source_.order[i].marked)) return nullptr;
  }
  // Pictures wait until the cards are done, because buildCard sets the visibility that makeImage
  // copies into the image. The first resource group holds the icons, the second the cursors.
  if (!buildPictures(*stack) || !buildResourceGroup(*stack, false) || !buildResourceGroup(*stack, true) ||
      !buildSounds(*stack)) {
    return nullptr;
  }
  // Has to stay last: parts, resource groups and clips all raise maxId_ through newId, so an
  // earlier value could lie below ids that are already in use.
  stack->setId(maxId_);
  return stack;
}

bool QBHcbuilder::buildStack(QBStack& stack, const char* fileName) {
  stack.setFlag(true, QB_STACK_HC_STACK | QB_STACK_HC_ADDRESSING | QB_STACK_DYNAMIC_PATHS);
  stack.setFlag((source_.stackFlags & kHcStackCantAbort) != 0, QB_STACK_CANT_ABORT);
  stack.setFlag((source_.stackFlags & kHcStackCantDelete) != 0, QB_STACK_CANT_DELETE);
  stack.setFlag((source_.stackFlags & kHcStackCantModify) != 0, QB_STACK_CANT_MODIFY);
  // The container's name wins over the file's name. Without either, last_part works on an empty
  // string and the name is empty.
  const char* name = source_.containerName != nullptr ? source_.containerName
                                                      : last_part(fileName != nullptr ? fileName : "");
  if (!stack.setName(name) || !stack.setScript(source_.script)) return false;
  // Starts from the present rectangle so that the position stays as the template has it and just
  // the size follows the cards.
  QBRectangle rect = stack.getRect();
  rect.width = static_cast<uint16_t>(source_.cardWidth);
  rect.height = static_cast<uint16_t>(source_.cardHeight);
  stack.setRect(rect);
  uint16_t font = 0;
  if (!stack.findOrAddFont(kStackFont, kStackFontSize, QB_STYLE_PLAIN, font)) return false;
  stack.setOwnFont(font, kStackTextHeight);
  return true;
}

// Works only after build has filled and sorted bitmaps_. Answers null when no picture has the id.
QBHcbitmap* QBHcbuilder::findBitmap(uint32_t id) const {
  QBHcbitmap** end = bitmaps_ + bitmapCount_;
  QBHcbitmap** at =
      std::lower_bound(bitmaps_, end, id, [](const QBHcbitmap* bitmap, uint32_t wanted) { return bitmap->id < wanted; });
  // lower_bound stops at the first id that is not smaller, which need not be the wanted one:
  // looking for 7 among 5 and 9 stops at 9, so the id is compared again.
  return at != end && (*at)->id == id ? *at : nullptr;
}

// Valid once buildBackgrounds has sorted built_. Before that the entries are in source order and
// the search could miss one.
const QBHcbuilder::Built* QBHcbuilder::findBackground(uint32_t id) const {
  const Built* end = built_ + builtCount_;
  const Built* at = std::lower_bound(static_cast<const Built*>(built_), end, id, [](const Built& b, uint32_t wanted) { return b.source->id < wanted; });
  return at != end && at->source->id == id ? at : nullptr;
}

// Makes a group per background, with its picture and parts inside, and records both in built_ for
// the cards. The texts are given in a second pass, when the groups are complete.
bool QBHcbuilder::buildBackgrounds(QBStack& stack) {
  const uint32_t count = source_.backgrounds.count();
  if (count == 0) return true;
  built_ = engine_alloc_array<Built>(count);
  if (built_ == nullptr) return false;
  for (const QBHccard* background : source_.backgrounds) {
    // The entry is counted before it is filled, so that the destructor frees its parts array even
    // when a later line here returns early.
    Built& b = built_[builtCount_++];
    b = Built{};
    b.source = background;
    if (background->parts.count() != 0) {
      b.parts = engine_alloc_array<QBControl*>(background->parts.count());
      if (b.parts == nullptr) return false;
      // Slot i belongs to background->parts[i]. The slots start as null because the parts are made
      // one at a time further down.
      std::fill(b.parts, b.parts + background->parts.count(), nullptr);
    }
    std::unique_ptr<QBGroup> group = from_template(QBtemplategroup);
    if (group == nullptr) return false;
    group->setFlag(false, QB_GROUP_CARD_GROUP);
    // The group takes over the background's id, unlike the icon and cursor groups, which get new
    // ones.
    group->setId(background->id);
    if (!group->setName(background->name) || !group->setScript(background->script)) return false;
    group->setRect(QBRectangle{0, 0, static_cast<uint16_t>(source_.cardWidth), static_cast<uint16_t>(source_.cardHeight)});
    group->setFlag((background->flags & kHcDontSearch) != 0, QB_GROUP_DONT_SEARCH);
    group->setFlag((background->flags & kHcCantDelete) != 0, QB_GROUP_CANT_DELETE);
    // A plain pointer is kept because the next line hands the group to the stack. It serves for
    // adding the contents here and for placing the group on cards later.
    b.group = group.get();
    stack.addControl(group.release());
    if (background->bitmapId != 0) {
      QBHcbitmap* bitmap = findBitmap(background->bitmapId);
      if (bitmap != nullptr) {
        // Turns the found pointer into its index in the sorted array and marks it, so that
        // buildPictures does not make the same image again.
        takenBitmaps_[std::find(bitmaps_, bitmaps_ + bitmapCount_, bitmap) - bitmaps_] = true;
        // Must be set before makeImage, which copies it into the image's visible flag.
        bitmap->visible = (background->flags & kHcHidePicture) == 0;
        bool failed = false;
        std::unique_ptr<QBImage> image = makeImage(*bitmap, false, failed);
        if (failed) return false;
        // The picture goes in before the parts, so it comes first among the group's controls.
        if (image != nullptr) b.group->addControl(image.release());
      }
    }
    for (uint32_t i = 0; i < background->parts.count(); i++) {
      std::unique_ptr<QBControl> control = makePart(stack, *background->parts[i]);
      if (control == nullptr) return false;
      b.parts[i] = control.get();
      // The group takes the part over directly. In buildCard it is the stack that takes a part,
      // and the card then places it.
      b.group->addControl(control.release());
    }
  }
  // Sorting waits until here so that the groups enter the stack in source order. The parts arrays
  // move along with their entries.
  std::stable_sort(built_, built_ + builtCount_, [](const Built& a, const Built& c) { return a.source->id < c.source->id; });
  // The background's own texts: shared texts of its fields, texts and shared hilites of its buttons.
  for (uint32_t i = 0; i < builtCount_; i++) {
    const Built& b = built_[i];
    for (const QBHctext* text : b.source->texts) {
      QBControl* target = textTarget(*b.source, b.parts, *text);
      if (target != nullptr && !giveText(*target, *text)) return false;
    }
  }
  return true;
}

// Finds the control made for the part a text names. The parts array must run parallel to
// owner.parts. Fields are tried before buttons, so if a field and a button both have id 3, the
// field gets the text.
QBControl* QBHcbuilder::textTarget(const QBHccard& owner, QBControl* const* parts, const QBHctext& text) {
  for (const QBHcPartType type : {QBHcPartType::kField, QBHcPartType::kButton}) {
    for (uint32_t i = 0; i < owner.parts.count(); i++) {
      if (owner.parts[i]->id == text.partId && owner.parts[i]->type == type) return parts[i];
    }
  }
  return nullptr;
}

// The cast to a button holds because the targets come from makePart, which makes nothing but
// fields and buttons.
bool QBHcbuilder::giveText(QBControl& control, const QBHctext& text) {
  if (control.getType() == QB_TYPE_FIELD) return fillField(static_cast<QBField&>(control), text);
  return giveButtonText(static_cast<QBButton&>(control), text);
}

// A text record has two meanings for a button. For card 0, or when the hilite is shared, it is the
// button's contents and goes into the menu text. Otherwise it is the hilite state of that one
// card.
bool QBHcbuilder::giveButtonText(QBButton& button, const QBHctext& text) {
  if ((button.getFlags() & QB_BUTTON_SHARED_HILITE) != 0 || text.cardId == 0) {
    if (!button.setMenuText(QBString(text.text != nullptr ? text.text : "", text.length))) return false;
    button.updateMenuLabel();
    return true;
  }
  // Exactly "1" means on; "0", "11" and an empty text mean off. The length is tested first, so the
  // text is not read when there is none.
  const bool on = text.length == 1 && text.text[0] == '1';
  return button.keepHilite(text.cardId, on ? 1 : 0);
}

// Places the background group first, then the picture, then the card's own parts, and last gives
// out the texts, which need both sets of parts.
bool QBHcbuilder::buildCard(QBStack& stack, const QBHccard& source, bool marked) {
  std::unique_ptr<QBCard> card = from_template(QBtemplatecard);
  if (card == nullptr) return false;
  card->setId(source.id);
  if (!card->setName(source.name) || !card->setScript(source.script)) return false;
  card->setFlag((source.flags & kHcDontSearch) != 0, QB_CARD_DONT_SEARCH);
  card->setFlag((source.flags & kHcCantDelete) != 0, QB_CARD_CANT_DELETE);
  card->setMarked(marked);
  // Kept because the stack takes the card over on the next line, while the rest of the method
  // still works on it.
  QBCard* placed = card.get();
  stack.appendCard(card.release());

  const Built* background = findBackground(source.backgroundId);
  // The same group object is placed on all cards of its background; it is not copied for each
  // card.
  if (background != nullptr && placed->addControl(background->group) == nullptr) return false;
  // A background id of 0 is not reported. A missing background is no failure: the card is built
  // without one, and its texts for background parts find no target.
  if (source.backgroundId != 0 && background == nullptr) {
    log_.add("Error: card id %u has no background id %u", source.id, source.backgroundId);
  }
  if (source.bitmapId != 0) {
    QBHcbitmap* bitmap = findBitmap(source.bitmapId);
    // A bitmap without an image is skipped here because makeImage would make nothing for the
    // reference to name.
    if (bitmap != nullptr && bitmap->image != nullptr) {
      bitmap->visible = (source.flags & kHcHidePicture) == 0;
      // Places the picture by id alone, since buildPictures makes the images of card pictures
      // after the cards.
      if (placed->addReference(bitmap->id) == nullptr) return false;
    }
  }
  // The card's own parts in block order, each text kept with its part.
  const uint32_t partCount = source.parts.count();
  // A temporary list for textTarget, parallel to source.parts. The controls it points at belong to
  // the stack.
  QBOwnedBlock<QBControl*> parts(partCount != 0 ? engine_alloc_array<QBControl*>(partCount) : nullptr);
  if (partCount != 0 && parts == nullptr) return false;
  for (uint32_t i = 0; i < partCount; i++) {
    std::unique_ptr<QBControl> control = makePart(stack, *source.parts[i]);
    if (control == nullptr) return false;
    QBControl* made = control.get();
    stack.addControl(control.release());
    parts.get()[i] = made;
    if (placed->addControl(made) == nullptr) return false;
  }
  for (const QBHctext* text : source.texts) {
    QBControl* target = nullptr;
    // The part id alone is not enough, as a card part and a background part can both have id 1.
    // This flag says which of the two lists to search.
    if (text->cardPart) {
      target = textTarget(source, parts.get(), *text);
    } else if (background != nullptr) {
      target = textTarget(*background->source, background->parts, *text);
    }
    // Texts of parts that are not there are dropped.
    if (target != nullptr && !giveText(*target, *text)) return false;
  }
  return true;
}

// Makes the images that no background has taken. They become controls of the stack, where the
// references placed by buildCard name them by id. Pictures that no card uses are made as well.
bool QBHcbuilder::buildPictures(QBStack& stack) {
  for (uint32_t i = 0; i < bitmapCount_; i++) {
    if (takenBitmaps_[i]) continue;
    bool failed = false;
    std::unique_ptr<QBImage> image = makeImage(*bitmaps_[i], false, failed);
    if (failed) return false;
    if (image != nullptr) stack.addControl(image.release());
  }
  return true;
}

// An empty list makes no group at all. The images inside keep their source ids, which is what lets
// a button's icon id find the stack's own icon.
bool QBHcbuilder::buildResourceGroup(QBStack& stack, bool cursors) {
  const QBHcList<QBHcbitmap>& pictures = cursors ? source_.cursors : source_.icons;
  if (pictures.count() == 0) return true;
  std::unique_ptr<QBGroup> group = from_template(QBtemplategroup);
  if (group == nullptr) return false;
  group->setFlag(false, QB_GROUP_CARD_GROUP);
  group->setId(newId());
  if (!group->setName(cursors ? kCursorGroup : kIconGroup)) return false;
  for (const QBHcbitmap* picture : pictures) {
    bool failed = false;
    std::unique_ptr<QBImage> image = makeImage(*picture, cursors, failed);
    if (failed) return false;
    if (image != nullptr) group->addControl(image.release());
  }
  stack.addControl(group.release());
  return true;
}

// Makes one clip per sound record, each with a new id. The samples are moved and not copied, so a
// record is left without them afterwards.
bool QBHcbuilder::buildSounds(QBStack& stack) {
  for (QBHcsound* sound : source_.sounds) {
    std::unique_ptr<QBAudioClip> clip(new QBAudioClip);
    if (clip == nullptr || !clip->setName(sound->name)) return false;
    QBSoundData samples;
    // The clip takes the samples over from the records.
    samples.data.reset(reinterpret_cast<uint8_t*>(sound->samples));
    // Cleared so that the record no longer points at memory the clip now owns.
    sound->samples = nullptr;
    // The size is set to 0 when there are no samples, whatever count the record gives.
    samples.size = samples.data != nullptr ? sound->count : 0;
    samples.format = QBSoundFormat::SignedLinear;
    samples.channels = 1;
    samples.width = 1;
    // The rate field has 16 bits. A rate of 70000 is held at 65535, where a bare cast would wrap
    // it to 4464.
    samples.rate = static_cast<uint16_t>(std::min<uint32_t>(sound->rate, UINT16_MAX));
    clip->takeSound(std::move(samples));
    clip->setId(newId());
    stack.appendClip(clip.release());
  }
  return true;
}

// Merges the one-bit image and its optional mask into one picture. A null result has two meanings:
// with failed false there is nothing to make and the caller goes on, with failed true the build
// must stop.
std::unique_ptr<QBImage> QBHcbuilder::makeImage(const QBHcbitmap& bitmap, bool cursor, bool& failed) {
  failed = false;
  if (bitmap.image == nullptr) return nullptr;
  // Set ahead of the work so that an early return counts as a failure unless the flag is cleared
  // first.
  failed = true;
  // The picture covers both planes; black is opaque, white only where the mask is.
  int32_t left = bitmap.rect.x, top = bitmap.rect.y;
  int32_t right = left + bitmap.rect.width, bottom = top + bitmap.rect.height;
  // Widens the rectangle to hold both planes. An image at x 10, 20 wide, with a mask at x 5, 40
  // wide, gives left 5 and right 45, so the result is 40 wide.
  if (bitmap.mask != nullptr) {
    left = std::min<int32_t>(left, bitmap.maskRect.x);
    top = std::min<int32_t>(top, bitmap.maskRect.y);
    right = std::max<int32_t>(right, bitmap.maskRect.x + bitmap.maskRect.width);
    bottom = std::max<int32_t>(bottom, bitmap.maskRect.y + bitmap.maskRect.height);
  }
  const uint32_t width = static_cast<uint32_t>(right - left), height = static_cast<uint32_t>(bottom - top);
  // Checked before the buffers are made and before the sizes are narrowed to 16 bits. The corner
  // must also fit the signed 16-bit position of the image's rectangle.
  if (!image_size_allowed(width, height) || left < INT16_MIN || top < INT16_MIN) {
    // One unusable picture is left out and logged, and the import goes on without it.
    failed = false;
    log_.add("Error: bitmap id %u of %u x %u pixels is not converted", bitmap.id, width, height);
    return nullptr;
  }
  QBDecodedImage picture;
  picture.width = static_cast<uint16_t>(width);
  picture.height = static_cast<uint16_t>(height);
  // Starts all white, with a mask below that is all transparent, so the planes have to write just
  // their set bits.
  picture.pixels = image_make_buffer(32, width, height, 0xFF);
  picture.mask = image_make_buffer(1, width, height, 0);
  if (picture.pixels == nullptr || picture.mask == nullptr) return nullptr;
  auto lay = [&](const QBImageBuffer& plane, const QBRectangle& at, bool black) {
    // Never negative, because left and top are the smallest corners of the planes laid here.
    const uint32_t dx = static_cast<uint32_t>(at.x - left), dy = static_cast<uint32_t>(at.y - top);
    // Takes the smaller of the plane and its rectangle: reading stays inside the plane, and
    // writing stays inside the merged area, which was computed from the rectangles.
    const uint32_t w = std::min<uint32_t>(plane.width, at.width), h = std::min<uint32_t>(plane.height, at.height);
    for (uint32_t y = 0; y < h; y++) {
      const uint8_t* row = image_row8(plane, y);
      uint32_t* out = image_row32(*picture.pixels, dy + y);
      for (uint32_t x = 0; x < w; x++) {
        // The leftmost pixel is the highest bit of its byte: x 10 lies in byte 1, shifted down by
        // 5. Clear bits are skipped, so the second plane does not undo the first.
        if (((row[x >> 3] >> (7 - (x & 7))) & 1) == 0) continue;
        image_set_bit(*picture.mask, dx + x, dy + y, true);
        // Pixels set just in the mask plane keep the white they started with but become opaque.
        // Those of the image plane turn black.
        if (black) out[dx + x] = 0;
      }
    }
  };
  if (bitmap.mask != nullptr) lay(*bitmap.mask, bitmap.maskRect, false);
  lay(*bitmap.image, bitmap.rect, true);
  if (cursor) {
    picture.has_hot_spot = true;
    picture.hot_x = bitmap.hotX;
    picture.hot_y = bitmap.hotY;
  }
  std::unique_ptr<QBImage> image(new QBImage);
  if (image == nullptr) return nullptr;
  image->setId(bitmap.id);
  if (!image->setName(bitmap.name)) return nullptr;
  image->setRect(QBRectangle{static_cast<int16_t>(left), static_cast<int16_t>(top), picture.width, picture.height});
  image->setFlag(bitmap.visible, QB_FLAG_VISIBLE);
  {
    // Imported pictures keep the engine's own planar form whatever paintCompression says.
    QBSavedGlobal<uint16_t> form(QBpaintcompression, kRunLengthForm);
    if (!image->takePixels(picture)) return nullptr;
  }
  image->freePixels();
  failed = false;
  return image;
}

// Enters the part's font in the stack's font table and gives the control its index. A font id that
// the source does not know falls back to kStackFont, still with the part's own size and style.
bool QBHcbuilder::setFont(QBStack& stack, QBControl& control, const QBHcpart& part, uint16_t textHeight) {
  const QBHcfont* font = source_.findFont(part.textFont);
  uint16_t index = 0;
  if (!stack.findOrAddFont(font != nullptr ? font->name : kStackFont, part.textSize, part.textStyle, index)) return false;
  control.setOwnFont(index, textHeight);
  return true;
}

// A part that is not a field is made as a button. Null means failure here; no part is skipped.
std::unique_ptr<QBControl> QBHcbuilder::makePart(QBStack& stack, const QBHcpart& part) {
  if (part.type == QBHcPartType::kField) return makeField(stack, part);
  return makeButton(stack, part);
}

// Clones the template button if there is one, then rebuilds its flags from the kept bits, the
// record's bits and the style's row. Popup settings, icon, font, colour and hilite follow.
std::unique_ptr<QBButton> QBHcbuilder::makeButton(QBStack& stack, const QBHcpart& part) {
  std::unique_ptr<QBButton> button;
  if (QBtemplatebutton != nullptr) {
    button.reset(static_cast<QBButton*>(QBtemplatebutton->clone(false, 0)));
  } else {
    button.reset(new QBButton);
  }
  if (button == nullptr) return nullptr;
  button->setOwner(&stack);
  button->setId(newId());
  // The HyperCard id goes into the alternate id because part ids repeat from card to card. The
  // control's main id is the new one.
  button->setAltId(part.id);
  if (!button->setName(part.name) || !button->setScript(part.script)) return nullptr;
  // Both edges belong to the part: left 10 and right 19 make a width of 10. A part whose edges are
  // swapped is clamped to 0, where the cast alone would give a huge size.
  const int32_t width = part.right - part.left + 1, height = part.bottom - part.top + 1;
  button->setRect(QBRectangle{part.left, part.top, static_cast<uint16_t>(std::clamp<int32_t>(width, 0, UINT16_MAX)),
                              static_cast<uint16_t>(std::clamp<int32_t>(height, 0, UINT16_MAX))});

  uint32_t flags = button->getFlags() & kButtonKeptFlags;
  const uint16_t family = part.flagsB & kHcFamily;
  button->setFamily(family);
  // The record's bit says the opposite of the flag. The result matters later too, as
  // giveButtonText uses it to decide what a text record means.
  if ((part.flagsB & kHcOwnHilite) == 0) flags |= QB_BUTTON_SHARED_HILITE;
  if ((part.flagsB & kHcShowName) != 0) flags |= QB_BUTTON_SHOW_NAME;
  // Belonging to a family turns autoHilite on even when the record's own bit is clear.
  if ((part.flagsB & kHcAutoHilite) != 0 || family != 0) flags |= QB_BUTTON_AUTO_HILITE;
  // Visibility comes in with the kept flags, so a hidden part has to take the bit away.
  if ((part.flagsA & kHcHidden) != 0) flags &= ~uint32_t{QB_FLAG_VISIBLE};
  if ((part.flagsA & kHcButtonDisabled) != 0) flags |= QB_FLAG_DISABLED;
  const auto style = static_cast<QBHcButtonStyle>(part.style);
  for (const ButtonStyleFlags& row : kButtonStyles) {
    if (row.style == style) flags |= row.flags;
  }
  // Check boxes, radio buttons and popups take neither the part's alignment nor its icon.
  const bool plainPart =
      style == QBHcButtonStyle::kCheckBox || style == QBHcButtonStyle::kRadioButton || style == QBHcButtonStyle::kPopup;
  if (!plainPart && part.textAlign == kHcAlignCenter) flags |= QB_ALIGN_CENTER;
  if (!plainPart && part.textAlign == kHcAlignRight) flags |= QB_ALIGN_RIGHT;
  // All flags are cleared first because the second call just adds bits. Without this, template
  // bits outside kButtonKeptFlags would survive.
  button->setFlag(false, ~uint32_t{0});
  button->setFlag(true, flags);
  if (style == QBHcButtonStyle::kPopup) {
    button->setMenuMode(QB_MENU_OPTION);
    // For a popup the icon field of the record holds the chosen menu line, which is why plainPart
    // keeps it from being looked up as an icon below.
    button->setMenuLine(part.iconId);
    button->setLabelWidth(part.titleWidth);
    button->updateMenuLabel();
  }

  // With an icon, the part's own font is ignored in favour of the small label font. The part's
  // font counts only when this comes out as 0.
  const uint32_t icon = plainPart ? 0 : hcimport_map_icon_id(source_, part.iconId);
  if (icon != 0) {
    uint16_t font = 0;
    if (!button->setPlainIcon(icon) || !stack.findOrAddFont(kStackFont, kIconFontSize, QB_STYLE_PLAIN, font)) {
      return nullptr;
    }
    button->setOwnFont(font, kIconTextHeight);
  } else if (source_.findFont(part.textFont) != nullptr || part.textSize != kPlainSize ||
             part.textStyle != QB_STYLE_PLAIN) {
    // The record's line height is not used for buttons. The height is four thirds of the size in
    // whole numbers: 12 gives 16, 18 gives 24 and 10 gives 13.
    if (!setFont(stack, *button, part, static_cast<uint16_t>(part.textSize * 4 / 3))) return nullptr;
  }
  // Outlined text is shown by making the text colour white.
  if ((part.textStyleRaw & kHcOutline) != 0 && !button->setColor(QB_SLOT_FORE, QBString::fromCString("255,255,255"))) {
    return nullptr;
  }
  // A shared hilite is stored under card 0. A button with its own hilite gets its states card by
  // card from giveButtonText.
  if ((flags & QB_BUTTON_SHARED_HILITE) != 0 && !button->keepHilite(0, (part.flagsB & kHcSharedHiliteOn) != 0 ? 1 : 0)) {
    return nullptr;
  }
  return button;
}

// Makes a new field without looking at a template. Unlike buttons, fields get a font of their own
// in all cases, with the line height from the record.
std::unique_ptr<QBField> QBHcbuilder::makeField(QBStack& stack, const QBHcpart& part) {
  std::unique_ptr<QBField> field(new QBField);
  if (field == nullptr) return nullptr;
  field->setOwner(&stack);
  field->setId(newId());
  field->setAltId(part.id);
  if (!field->setName(part.name) || !field->setScript(part.script)) return nullptr;
  const int32_t width = part.right - part.left + 1, height = part.bottom - part.top + 1;
  field->setRect(QBRectangle{part.left, part.top, static_cast<uint16_t>(std::clamp<int32_t>(width, 0, UINT16_MAX)),
                             static_cast<uint16_t>(std::clamp<int32_t>(height, 0, UINT16_MAX))});
  if (!setFont(stack, *field, part, part.lineHeight)) return nullptr;

  uint32_t flags = field->getFlags() & kFieldKeptFlags;
  const int16_t margin = (part.flagsB & kHcWideMargins) != 0 ? QB_FIELD_WIDE_MARGIN : QB_FIELD_MARGIN;
  field->setMargins(margin, margin, margin, margin);
  if ((part.flagsB & kHcMultipleLines) != 0) flags |= QB_FIELD_MULTIPLE_HILITES;
  // A list must be able to take the focus, so traversal is switched on with it.
  if ((part.flagsB & kHcAutoSelect) != 0) flags |= QB_FIELD_LIST | QB_FLAG_TRAVERSAL_ON;
  if ((part.flagsB & kHcShowLines) != 0) flags |= QB_FIELD_SHOW_LINES;
  if ((part.flagsA & kHcLockText) != 0) {
    flags |= QB_FIELD_LOCK_TEXT;
    // Locked text loses the focus unless the field is a list, which would otherwise be undone by
    // its own lock.
    if ((part.flagsB & kHcAutoSelect) == 0) flags &= ~uint32_t{QB_FLAG_TRAVERSAL_ON};
  }
  if ((part.flagsA & kHcAutoTab) != 0) flags |= QB_FIELD_AUTO_TAB;
  if ((part.flagsA & kHcNoFixedHeight) != 0) flags &= ~QB_FIELD_FIXED_HEIGHT;
  // Shared text also locks the field, even when the record's lock bit is clear.
  if ((part.flagsA & kHcSharedText) != 0) flags |= QB_FIELD_SHARED_TEXT | QB_FIELD_LOCK_TEXT;
  if ((part.flagsA & kHcFieldDontSearch) != 0) flags |= QB_FIELD_DONT_SEARCH;
  if ((part.flagsA & kHcDontWrap) != 0) flags |= QB_FIELD_DONT_WRAP;
  if ((part.flagsA & kHcHidden) != 0) flags &= ~uint32_t{QB_FLAG_VISIBLE};
  // The kept flags may bring an alignment along, so it is cleared before the record's is added.
  // Left alignment is the state with neither bit set.
  flags &= ~uint32_t{QB_FLAG_TEXT_ALIGN};
  if (part.textAlign == kHcAlignCenter) flags |= QB_ALIGN_CENTER;
  if (part.textAlign == kHcAlignRight) flags |= QB_ALIGN_RIGHT;
  switch (static_cast<QBHcFieldStyle>(part.style)) {
    case QBHcFieldStyle::kTransparent: flags |= QB_FLAG_THREE_D; break;
    case QBHcFieldStyle::kOpaque: flags |= QB_FLAG_OPAQUE | QB_FLAG_THREE_D; break;
    case QBHcFieldStyle::kRectangle: flags |= QB_FLAG_SHOW_BORDER | QB_FLAG_OPAQUE | QB_FLAG_THREE_D; break;
    case QBHcFieldStyle::kShadow: flags |= QB_FLAG_SHOW_BORDER | QB_FLAG_OPAQUE | QB_FLAG_SHADOW; break;
    case QBHcFieldStyle::kScrolling: break;
  }
  field->setFlag(false, ~uint32_t{0});
  field->setFlag(true, flags);
  // Comes after the flags are written, since clearing them all would wipe out what the style
  // property sets. The property is used here in place of bare flags, as the scroll bar is reached
  // just below.
  if (static_cast<QBHcFieldStyle>(part.style) == QBHcFieldStyle::kScrolling) {
    if (field->setPropertyText(QB_P_STYLE, QBString::fromCString("scrolling")) == QBEvalStatus::kError) return nullptr;
    // A scrolling field shows no lines, even when the record asks for them.
    field->setFlag(false, QB_FIELD_SHOW_LINES);
    field->setFlag(true, QB_FLAG_THREE_D);
    if (QBScrollbar* bar = field->getVScrollbar()) bar->setFlag(false, QB_FLAG_TRAVERSAL_ON);
  }
  if ((part.textStyleRaw & kHcOutline) != 0 && !field->setColor(QB_SLOT_FORE, QBString::fromCString("255,255,255"))) {
    return nullptr;
  }
  return field;
}

// Stores one text record under its card id and then applies the style runs to it. False means a
// failure; runs with an unknown style or an empty range are skipped.
bool QBHcbuilder::fillField(QBField& field, const QBHctext& text) {
  // The shared text is the record of card 0, and a card's text the record of that
  // card, whether or not the field shares its text.
  const bool shared = (field.getFlags() & QB_FIELD_SHARED_TEXT) != 0;
  // The flag is bent for the time of this call, so that the field files the text under the
  // record's card: on for card 0, off for a real card.
  field.setFlag(text.cardId == 0, QB_FIELD_SHARED_TEXT);
  // Puts the field's true sharing flag back on whichever return is taken, failures included.
  struct Restore {
    QBField& field;
    bool shared;
    ~Restore() { field.setFlag(shared, QB_FIELD_SHARED_TEXT); }
  } restore{field, shared};
  const uint32_t cardId = text.cardId;
  // Cards are built one after the other: no record of another card is this card's.
  if (!field.addCardText(cardId)) return false;
  if (!field.setText(cardId, QBString(text.text != nullptr ? text.text : "", text.length), 0)) return false;
  for (uint32_t k = 0; k < text.runCount; k++) {
    const uint32_t start = text.runs[k].position;
    // A run reaches to the start of the next one, and the last to the end of the text. Runs at 0
    // and 5 in a text of 12 cover 0 to 5 and 5 to 12.
    const uint32_t end = k + 1 < text.runCount ? text.runs[k + 1].position : text.length;
    // Skips runs that are empty, out of order or start at or past the end of the text.
    if (start >= end) continue;
    const QBHcstyle* style = source_.findStyle(text.runs[k].style);
    if (style == nullptr) continue;
    // 0xFFFF means the style names no font, and the size of -1 below means it names no size. In
    // both cases the text keeps what it has.
    const QBHcfont* font = style->fontId != 0xFFFF ? source_.findFont(style->fontId) : nullptr;
    if (font != nullptr && !field.setTextAttribute(cardId, QB_PROP_TEXT_FONT, QBString::fromCString(font->name), start, end)) {
      return false;
    }
    if (style->size != -1) {
      char size[8];
      snprintf(size, sizeof size, "%d", style->size);
      if (!field.setTextAttribute(cardId, QB_PROP_TEXT_SIZE, QBString::fromCString(size), start, end)) return false;
    }
    if (style->style != QB_STYLE_PLAIN) {
      QBExecPoint words;
      // setTextAttribute takes the style as a property value in words, so the style bits are first
      // formatted into that form.
      if (!textattr_format(QB_PROP_TEXT_STYLE, words, 0, nullptr, 0, 0, style->style)) return false;
      if (!field.setTextAttribute(cardId, QB_PROP_TEXT_STYLE, words.getString(), start, end)) return false;
    }
  }
  return true;
}
