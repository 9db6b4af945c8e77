// QBHcbuilder: makes an engine stack from a HyperCard stack read into working records
// (QBHcstack): the stack with HyperCard addressing, its cards in the stack's order,
// its backgrounds as groups, its buttons and fields with their flags, styles,
// per-card texts, hilites and style runs, the card and background pictures as
// images, the icons and cursors of the resource fork as images in two groups, and
// its sounds as audio clips. Cards, backgrounds and pictures keep their HyperCard
// ids; parts get new ids above every id the stack holds and keep their part id as
// their alternate id.
#pragma once

#include <cstdint>
#include <memory>

class QBButton;
class QBCard;
class QBControl;
class QBField;
class QBGroup;
class QBHcLog;
class QBHcstack;
class QBImage;
class QBStack;
struct QBHcbitmap;
struct QBHccard;
struct QBHcpart;
struct QBHctext;

// The engine icon that a button's HyperCard icon id shows: 0 stays 0, the id of one
// of the stack's own icons stays itself, an icon HyperCard has built in becomes the
// engine's like it, and any other id the engine's icon 330.
uint32_t hcimport_map_icon_id(const QBHcstack& stack, uint32_t id);

class QBHcbuilder {
 public:
  explicit QBHcbuilder(QBHcstack& source);
  QBHcbuilder(const QBHcbuilder&) = delete;
  QBHcbuilder& operator=(const QBHcbuilder&) = delete;
  ~QBHcbuilder();

  // The stack named after the last part of `fileName`; null when memory ran out
  // (nothing is left behind then).
  std::unique_ptr<QBStack> build(const char* fileName);

 private:
  // A background as built: its group and the engine control of each part, in block
  // order.
  struct Built {
    const QBHccard* source = nullptr;  // borrowed from the records
    QBGroup* group = nullptr;          // borrowed: owned by the stack
    QBControl** parts = nullptr;       // owned array of borrowed controls
  };

  bool buildStack(QBStack& stack, const char* fileName);
  bool buildBackgrounds(QBStack& stack);
  bool buildCard(QBStack& stack, const QBHccard& source, bool marked);
  bool buildPictures(QBStack& stack);
  bool buildResourceGroup(QBStack& stack, bool cursors);
  bool buildSounds(QBStack& stack);
  // The control of a part (owned by the caller); null when memory ran out.
  std::unique_ptr<QBControl> makePart(QBStack& stack, const QBHcpart& part);
  std::unique_ptr<QBField> makeField(QBStack& stack, const QBHcpart& part);
  std::unique_ptr<QBButton> makeButton(QBStack& stack, const QBHcpart& part);
  // The control that takes a text: the field of the text's part id among `parts`,
  // else its button; null when there is none.
  static QBControl* textTarget(const QBHccard& owner, QBControl* const* parts, const QBHctext& text);
  // A text given to its part: a field's text on one card, a button's menu text or
  // hilite.
  bool giveText(QBControl& control, const QBHctext& text);
  bool giveButtonText(QBButton& button, const QBHctext& text);
  // The image of a bitmap; null when it has no image plane (`failed` false) or memory
  // ran out (`failed` set).
  std::unique_ptr<QBImage> makeImage(const QBHcbitmap& bitmap, bool cursor, bool& failed);
  // The text of one card (0: the shared text) with its style runs.
  bool fillField(QBField& field, const QBHctext& text);
  bool setFont(QBStack& stack, QBControl& control, const QBHcpart& part, uint16_t textHeight);
  const Built* findBackground(uint32_t id) const;
  QBHcbitmap* findBitmap(uint32_t id) const;
  uint32_t newId();

  QBHcstack& source_;
  QBHcLog& log_;
  Built* built_ = nullptr;  // owned: the backgrounds by id
  uint32_t builtCount_ = 0;
  QBHcbitmap** bitmaps_ = nullptr;  // owned array of borrowed bitmaps, by id
  bool* takenBitmaps_ = nullptr;    // owned, parallel to bitmaps_: pictures of backgrounds
  uint32_t bitmapCount_ = 0;
  uint32_t maxId_ = 0;
};
