// The stack's clip rings: adding, taking out and finding audio and video clips.
#include "core/base/random.h"
#include "core/values/numbers.h"
#include "core/values/textutil.h"
#include "objects/stack/clip.h"
#include "objects/stack/stack.h"

namespace {

// Codes 10 to 19 name the first to the tenth clip, so code minus 10 is the index from 0.
constexpr uint16_t kOrdinalFirst = 10;
constexpr uint16_t kOrdinalTenth = 19;
constexpr uint16_t kOrdinalLast = 20;
constexpr uint16_t kOrdinalMiddle = 23;
constexpr uint16_t kOrdinalAny = 24;
constexpr uint16_t kOrdinalId = 26;
constexpr uint16_t kOrdinalExpression = 27;

uint32_t ring_count(const QBClip* ring) {
  uint32_t n = 0;
  const QBClip* clip = ring;
  if (clip == nullptr) return 0;
  do {
    ++n;
    clip = qb_next(clip);
  } while (clip != ring);
  return n;
}

// The nth clip from 0, or null past the end.
QBClip* nth_clip(QBClip* ring, uint32_t n) {
  if (ring == nullptr) return nullptr;
  QBClip* clip = ring;
  for (uint32_t i = 0; i < n; ++i) {
    clip = qb_next(clip);
    // Back at the head means n is past the end: in a ring of three, n = 2 gives the last clip and
    // n = 3 gives null.
    if (clip == ring) return nullptr;
  }
  return clip;
}

// Accepts text that is a whole number from 0 to limit; value is untouched on failure.
bool whole_number(const QBString& text, double limit, uint32_t& value) {
  double number = 0;
  // Written as !(number >= 0) so that NaN fails too. The limit is tested before the cast below,
  // because converting a double too large for uint32_t is undefined.
  if (!util_strtonum(text, number, false) || !(number >= 0) || number > limit) return false;
  // A fraction is lost in the cast, so 2.5 becomes 2, differs from the original and is refused.
  if (number != static_cast<double>(static_cast<uint32_t>(number))) return false;
  value = static_cast<uint32_t>(number);
  return true;
}

}  // namespace

// Any type other than audio gives the video ring.
QBClip* QBStack::getClips(uint16_t type) const { return type == QB_TYPE_AUDIOCLIP ? audio_clips_ : video_clips_; }

void QBStack::appendClip(QBClip* clip) {
  QBClip*& head = clip->getType() == QB_TYPE_AUDIOCLIP ? audio_clips_ : video_clips_;
  // appendTo takes the head as a QBListNode pointer by reference, so it works on a local copy that
  // is written back, as the head changes when the ring was empty.
  QBListNode* ring = head;
  clip->appendTo(ring);
  head = static_cast<QBClip*>(ring);
  clip->setOwner(this);
}

// Gives the clip a new id, where appendClip keeps the one it has.
void QBStack::addClip(QBClip* clip) {
  clip->setId(newObjectId());
  appendClip(clip);
}

// Unlinks the clip without deleting it. It must be in the ring of its type.
void QBStack::removeClip(QBClip* clip) {
  QBClip*& head = clip->getType() == QB_TYPE_AUDIOCLIP ? audio_clips_ : video_clips_;
  QBListNode* ring = head;
  clip->removeFrom(ring);
  head = static_cast<QBClip*>(ring);
}

// Compares addresses, so a copy with the same id or name does not count.
bool QBStack::holdsClip(const QBClip* clip) const {
  const QBClip* ring = getClips(clip->getType());
  const QBClip* element = ring;
  if (element == nullptr) return false;
  do {
    if (element == clip) return true;
    element = qb_next(element);
  } while (element != ring);
  return false;
}

QBClip* QBStack::findClipById(uint16_t type, uint32_t id) const {
  QBClip* ring = getClips(type);
  QBClip* clip = ring;
  if (clip == nullptr) return nullptr;
  do {
    if (clip->getId() == id) return clip;
    clip = qb_next(clip);
  } while (clip != ring);
  return nullptr;
}

// With several matches the first in ring order wins.
QBClip* QBStack::findClipByName(uint16_t type, const QBString& name) const {
  QBClip* ring = getClips(type);
  QBClip* clip = ring;
  if (clip == nullptr) return nullptr;
  do {
    if (util_match_object_name(name, clip->getType(), clip->getName())) return clip;
    clip = qb_next(clip);
  } while (clip != ring);
  return nullptr;
}

// Resolves a clip reference: code says how to choose, and text matters only for the id and
// expression codes. An empty ring gives null.
QBClip* QBStack::getClip(uint16_t code, uint16_t type, const QBString& text) {
  QBClip* ring = getClips(type);
  if (code >= kOrdinalFirst && code <= kOrdinalTenth) return nth_clip(ring, code - kOrdinalFirst);
  const uint32_t count = ring_count(ring);
  switch (code) {
    case kOrdinalLast: return count == 0 ? nullptr : nth_clip(ring, count - 1);
    // Rounds up for even counts: five clips give index 2, the third, and four clips give index 2
    // as well.
    case kOrdinalMiddle: return count == 0 ? nullptr : nth_clip(ring, count / 2);
    case kOrdinalAny:
      return count == 0 ? nullptr : nth_clip(ring, static_cast<uint32_t>(util_random(static_cast<int32_t>(count))));
    case kOrdinalId: {
      uint32_t id = 0;
      return whole_number(text, 4294967295.0, id) ? findClipById(type, id) : nullptr;
    }
    case kOrdinalExpression: {
      uint32_t n = 0;
      // Numbers count from 1, so "3" is index 2 and "0" is null without a name search. Text such
      // as "2.5" or "70000" fails the test and is looked up as a name.
      if (whole_number(text, 65535.0, n)) return n == 0 ? nullptr : nth_clip(ring, n - 1);
      return findClipByName(type, text);
    }
    default: return nullptr;
  }
}
