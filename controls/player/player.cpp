// The player: making, copying and deleting one, its tag-23 record, and the mouse.
#include "controls/player/player.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "controls/player/globals.h"
#include "core/base/memory.h"
#include "core/base/qbstring.h"
#include "core/graphics/geometry.h"
#include "core/stackfile/iohelpers.h"
#include "core/stackfile/stackheader.h"
#include "platform/movie.h"
#include "platform/stream.h"

namespace {

// The record keeps the rate as a fraction of +/-10 over the whole 32-bit range.
constexpr double kRateToStored = 2147483647.0 / QB_PLAYER_MAX_RATE;
// The inverse factor: a stored 214748364 reads back as very nearly 1.
constexpr double kStoredToRate = QB_PLAYER_MAX_RATE / 2147483647.0;

}  // namespace

QBPlayer::QBPlayer() {
  rect_.width = 128;
  rect_.height = 128;
  flags_ |= QB_FLAG_TRAVERSAL_ON;
}

// Copies the settings but not the running movie: the movie, frame, sound and playing members keep
// their defaults. Since owns_file_ and clip_player_ also stay false, a copy never deletes the
// source's file.
QBPlayer::QBPlayer(const QBPlayer& source, bool& ok)
    : QBControl(source, ok),
      play_rate_(source.play_rate_),
      start_time_(source.start_time_),
      end_time_(source.end_time_),
      loudness_(source.loudness_),
      last_time_(source.last_time_) {
  // The copy's movie_ is null, so the open bit must be off or isMovieOpen would report a movie
  // that isn't there.
  state_ &= ~uint32_t{QB_PSTATE_MOVIE_OPEN};
  if (!util_clone_owned(filename_, source.filename_)) ok = false;
  if (!util_clone_owned(callbacks_, source.callbacks_)) ok = false;
}

QBPlayer::~QBPlayer() {
  // The movie is closed before the file it may be reading is deleted.
  shutMovie();
  dropOwnedFile();
}

QBControl* QBPlayer::clone(bool attach, uint16_t how) {
  bool ok = true;
  std::unique_ptr<QBPlayer> copy(new QBPlayer(*this, ok));
  if (copy == nullptr || !ok) return nullptr;
  if (attach) copy->attach(how);
  return copy.release();
}

void QBPlayer::close() {
  // A count of 1 means this is the last close, so the test has to come before the base class's
  // close. Earlier closes leave the movie running.
  if (getOpenCount() == 1 && isMovieOpen()) {
    shutMovie();
    // A clip player whose card closes ends once the card has let go of it.
    if (clip_player_) post("playStopped", nullptr);
  }
  QBControl::close();
}

// Clamps before scaling so that the result fits in 32 bits, then cuts toward zero: 5 gives
// 1073741823.5, stored as 1073741823, and -5 gives -1073741823. NaN passes both comparisons, so it
// is caught first and stored as 0.
int32_t QBPlayer::storedRate(double rate) {
  if (std::isnan(rate)) return 0;
  if (rate > QB_PLAYER_MAX_RATE) rate = QB_PLAYER_MAX_RATE;
  if (rate < -QB_PLAYER_MAX_RATE) rate = -QB_PLAYER_MAX_RATE;
  return static_cast<int32_t>(std::trunc(rate * kRateToStored));
}

double QBPlayer::readRate(int32_t stored) {
  // The most negative stored word lies a hair beyond -10.
  return std::max(stored * kStoredToRate, -QB_PLAYER_MAX_RATE);
}

// The record.

QBIOStatus QBPlayer::read(QBStream* stream, const char* version, QBObject* owner, QBControl*& control) {
  std::unique_ptr<QBPlayer> player(new QBPlayer);
  if (player == nullptr) return QBIOStatus::kError;
  // The owner is in place before the record is read; a failed load destroys the player and leaves
  // the control argument as it was.
  player->setOwner(owner);
  const QBIOStatus status = player->load(stream, version);
  if (status != QBIOStatus::kNormal) return status;
  control = player.release();
  return QBIOStatus::kNormal;
}

// Reads the fields in exactly the order save writes them after the tag: object record, file name,
// start, end, rate, callbacks, property sets. The first failure skips the remaining reads, and the
// times and rate are assigned only once all of them have succeeded.
QBIOStatus QBPlayer::load(QBStream* stream, const char* version) {
  QBIOStatus status = readRecord(stream, version);
  if (status == QBIOStatus::kNormal) status = io_read_string(filename_, stream, 2);
  uint32_t start = 0, end = 0;
  int32_t rate = 0;
  if (status == QBIOStatus::kNormal) status = io_read_u32(start, stream);
  if (status == QBIOStatus::kNormal) status = io_read_u32(end, stream);
  if (status == QBIOStatus::kNormal) status = io_read_i32(rate, stream);
  if (status == QBIOStatus::kNormal) status = io_read_string(callbacks_, stream, 2);
  if (status != QBIOStatus::kNormal) return status;
  // The times travel as unsigned words. The -1 that stands for no selection is stored as
  // 4294967295 and becomes -1 again here.
  start_time_ = static_cast<int32_t>(start);
  end_time_ = static_cast<int32_t>(end);
  play_rate_ = readRate(rate);
  // An empty stored name is no file.
  if (filename_ != nullptr && *filename_ == '\0') filename_.reset();
  // No movie is opened by loading, so the open bit is cleared whatever the record held.
  state_ &= ~uint32_t{QB_PSTATE_MOVIE_OPEN};
  return readPropertySets(stream);
}

// Any change to the order or width of these fields must be made in load too, or later fields will
// be read from the wrong place. The first write that fails stops the rest and its status is
// returned.
QBIOStatus QBPlayer::save(QBStream* stream) {
  QBIOStatus status = io_write_u8(QB_TAG_PLAYER, stream);
  if (status == QBIOStatus::kNormal) status = writeRecord(stream);
  if (status == QBIOStatus::kNormal) status = io_write_string(filename_.get(), stream, 2);
  if (status == QBIOStatus::kNormal) status = io_write_u32(static_cast<uint32_t>(start_time_), stream);
  if (status == QBIOStatus::kNormal) status = io_write_u32(static_cast<uint32_t>(end_time_), stream);
  if (status == QBIOStatus::kNormal) status = io_write_i32(storedRate(play_rate_), stream);
  if (status == QBIOStatus::kNormal) status = io_write_string(callbacks_.get(), stream, 2);
  if (status == QBIOStatus::kNormal) status = writePropertySets(stream);
  return status;
}

// The mouse.

bool QBPlayer::mouseDown(uint16_t button) {
  if ((state_ & QB_CSTATE_PRESSED) != 0) return false;
  if (button == 1) {
    const uint16_t tool = currentTool();
    // A browse press that the controller bar takes is finished here, without the general tool
    // handling. One that misses the bar falls through to toolMouseDown like any other.
    if (tool == QB_TOOL_BROWSE && pressController()) {
      state_ |= QB_CSTATE_PRESSED;
      return true;
    }
    // A player being edited stands still.
    if (tool == QB_TOOL_POINTER) setPause(true);
  }
  return toolMouseDown(button);
}

bool QBPlayer::mouseUp(uint16_t button) {
  // Ends a drag on the track before the general handling, so later moves no longer change the time
  // or the selection.
  if (button == 1) controller_drag_ = ControllerDrag::none;
  return toolMouseUp(button, true);
}

// Ties the player's tag to its reader and its type to its maker, so QBControl can create players
// without knowing the class. The maker's caller receives a bare new object.
void player_connect() {
  QBControl::setReader(QB_TAG_PLAYER, QBPlayer::read);
  QBControl::setMaker(QB_TYPE_PLAYER, [] { return static_cast<QBControl*>(new QBPlayer); });
}
