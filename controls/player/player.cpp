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
constexpr double kStoredToRate = QB_PLAYER_MAX_RATE / 2147483647.0;

QBString button_text(char (&digits)[8], uint16_t button) {
  const int n = snprintf(digits, sizeof digits, "%u", static_cast<unsigned>(button));
  return QBString(digits, static_cast<uint32_t>(n > 0 ? n : 0));
}

}  // namespace

QBPlayer::QBPlayer() {
  rect_.width = 128;
  rect_.height = 128;
  flags_ |= QB_FLAG_TRAVERSAL_ON;
}

QBPlayer::QBPlayer(const QBPlayer& source, bool& ok)
    : QBControl(source, ok),
      play_rate_(source.play_rate_),
      start_time_(source.start_time_),
      end_time_(source.end_time_),
      loudness_(source.loudness_),
      last_time_(source.last_time_) {
  state_ &= ~uint32_t{QB_PSTATE_MOVIE_OPEN};
  if (source.filename_ != nullptr && (filename_ = util_clone_cstring(source.filename_)) == nullptr) ok = false;
  if (source.callbacks_ != nullptr && (callbacks_ = util_clone_cstring(source.callbacks_)) == nullptr) ok = false;
}

QBPlayer::~QBPlayer() {
  shutMovie();
  dropOwnedFile();
  engine_delete(filename_);
  engine_delete(callbacks_);
}

QBControl* QBPlayer::clone(bool attach, uint16_t how) {
  bool ok = true;
  std::unique_ptr<QBPlayer> copy(new QBPlayer(*this, ok));
  if (copy == nullptr || !ok) return nullptr;
  if (attach) copy->attach(how);
  return copy.release();
}

void QBPlayer::close() {
  if (getOpenCount() == 1) shutMovie();
  QBControl::close();
}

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

int QBPlayer::read(QBStream* stream, const char* version, QBObject* owner, QBControl*& control) {
  std::unique_ptr<QBPlayer> player(new QBPlayer);
  if (player == nullptr) return QB_IO_ERROR;
  player->setOwner(owner);
  const int status = player->load(stream, version);
  if (status != QB_IO_NORMAL) return status;
  control = player.release();
  return QB_IO_NORMAL;
}

int QBPlayer::load(QBStream* stream, const char* version) {
  int status = readRecord(stream, version);
  if (status == QB_IO_NORMAL) status = io_read_string(filename_, stream, 2);
  uint32_t start = 0, end = 0;
  int32_t rate = 0;
  if (status == QB_IO_NORMAL) status = io_read_u32(start, stream);
  if (status == QB_IO_NORMAL) status = io_read_u32(end, stream);
  if (status == QB_IO_NORMAL) status = io_read_i32(rate, stream);
  if (status == QB_IO_NORMAL) status = io_read_string(callbacks_, stream, 2);
  if (status != QB_IO_NORMAL) return status;
  start_time_ = static_cast<int32_t>(start);
  end_time_ = static_cast<int32_t>(end);
  play_rate_ = readRate(rate);
  // An empty stored name is no file.
  if (filename_ != nullptr && filename_[0] == '\0') {
    engine_delete(filename_);
    filename_ = nullptr;
  }
  state_ &= ~uint32_t{QB_PSTATE_MOVIE_OPEN};
  return readPropertySets(stream);
}

int QBPlayer::save(QBStream* stream) {
  int status = io_write_u8(QB_TAG_PLAYER, stream);
  if (status == QB_IO_NORMAL) status = writeRecord(stream);
  if (status == QB_IO_NORMAL) status = io_write_string(filename_, stream, 2);
  if (status == QB_IO_NORMAL) status = io_write_u32(static_cast<uint32_t>(start_time_), stream);
  if (status == QB_IO_NORMAL) status = io_write_u32(static_cast<uint32_t>(end_time_), stream);
  if (status == QB_IO_NORMAL) status = io_write_i32(storedRate(play_rate_), stream);
  if (status == QB_IO_NORMAL) status = io_write_string(callbacks_, stream, 2);
  if (status == QB_IO_NORMAL) status = writePropertySets(stream);
  return status;
}

// The mouse.

bool QBPlayer::mouseDown(uint16_t button) {
  char digits[8];
  if ((state_ & QB_CSTATE_PRESSED) != 0) return false;
  if (button == 2 || button == 3) {
    state_ |= QB_CSTATE_PRESSED;
    sendMessageWithString("mouseDown"_qb, button_text(digits, button));
    return true;
  }
  if (button != 1) return false;
  switch (currentTool()) {
    case QB_TOOL_BROWSE: {
      state_ |= QB_CSTATE_PRESSED;
      if (isMovieOpen() && (flags_ & QB_PLAYER_SHOW_CONTROLLER) != 0 &&
          util_point_in_rect(controllerArea(), mousex_, mousey_)) {
        // The bar's button plays and pauses; a press on its track moves the time.
        const QBRectangle bar = controllerArea();
        if (mousex_ < bar.x + QB_PLAYER_CONTROLLER_HEIGHT) {
          setPause(playing_);
        } else {
          const int32_t track = bar.width > QB_PLAYER_CONTROLLER_HEIGHT ? bar.width - QB_PLAYER_CONTROLLER_HEIGHT : 1;
          const double at = static_cast<double>(mousex_ - bar.x - QB_PLAYER_CONTROLLER_HEIGHT) / track;
          seek(static_cast<uint32_t>(std::lround(at * os_movie_duration(movie_))));
        }
        return true;
      }
      sendMessageWithString("mouseDown"_qb, "1"_qb);
      return true;
    }
    case QB_TOOL_HELP:
      state_ |= QB_CSTATE_PRESSED;
      return true;
    case QB_TOOL_POINTER:
      state_ |= QB_CSTATE_PRESSED;
      setPause(true);
      editMouseDown(true);
      return true;
    default:
      return false;
  }
}

bool QBPlayer::mouseUp(uint16_t button) {
  char digits[8];
  if ((state_ & QB_CSTATE_PRESSED) == 0) return false;
  state_ &= ~uint32_t{QB_CSTATE_PRESSED};
  const bool inside = util_point_in_rect(rect_, mousex_, mousey_);
  if (button == 2 || button == 3) {
    sendMessageWithString(inside ? "mouseUp"_qb : "mouseRelease"_qb, button_text(digits, button));
    return true;
  }
  if (button != 1) return false;
  switch (currentTool()) {
    case QB_TOOL_BROWSE:
      sendMessageWithString(inside ? "mouseUp"_qb : "mouseRelease"_qb, "1"_qb);
      return true;
    case QB_TOOL_HELP:
      sendMessage("help"_qb, nullptr, true, false);
      return true;
    case QB_TOOL_POINTER:
      editMouseUp();
      return true;
    default:
      return false;
  }
}

void player_connect() {
  QBControl::setReader(QB_TAG_PLAYER, QBPlayer::read);
  QBControl::setMaker(QB_TYPE_PLAYER, [] { return static_cast<QBControl*>(new QBPlayer); });
}
