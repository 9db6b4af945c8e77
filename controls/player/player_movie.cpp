// The player's movie: opening it, playing it on the engine's clock, stepping,
// closing, the callbacks, and drawing its picture and controller bar.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "controls/player/globals.h"
#include "controls/player/player.h"
#include "core/base/listnode.h"
#include "core/base/memory.h"
#include "core/base/qbstring.h"
#include "core/display/display.h"
#include "core/display/modifiers.h"
#include "core/display/globals.h"
#include "core/engine/globals.h"
#include "core/graphics/geometry.h"
#include "core/graphics/imagebuffer.h"
#include "core/script/globals.h"
#include "core/values/numbers.h"
#include "core/values/variable.h"
#include "objects/control/control_services.h"
#include "objects/control/globals.h"
#include "objects/base/object.h"
#include "platform/files.h"
#include "platform/movie.h"
#include "platform/sound.h"

namespace {

// The frame timer's text (compared by identity).
const char* const kTick = "internal";
// The longest path a relative name may become.
constexpr size_t kMaxPath = 260;
// Ticks come at least this often and never closer than this.
constexpr uint32_t kMinTickMs = 10;
constexpr uint32_t kMaxTickMs = 1000;

// Compares just the scheme's own length and ignores case, so "HTTP:clip" matches "http:".
// openMovie() passes such a name on unchanged instead of joining it to the current folder.
bool is_url(const char* name) {
  static const char* const kSchemes[] = {"http:", "ftp:", "file:", "rtsp:"};
  for (const char* scheme : kSchemes) {
    if (util_compare_nocase(name, scheme, static_cast<uint32_t>(strlen(scheme))) == 0) return true;
  }
  return false;
}

void set_result(const char* text) {
  if (QBresult != nullptr) QBresult->setString(QBString::fromCString(text));
}

// Bounds the value before narrowing it: 70000 becomes 65535 and -5 becomes 0, where a bare cast
// would wrap 70000 round to 4464.
uint16_t clampu16(int64_t v) { return static_cast<uint16_t>(std::clamp<int64_t>(v, 0, UINT16_MAX)); }

}  // namespace

// The movie time in milliseconds, not yet limited to the range. play_origin_ is the movie time at
// the clock reading play_clock_, so the two must be set together. The clock counts seconds, hence
// the 1000: with origin 2000, rate 1.5 and 0.2 seconds gone the result is 2300. A negative rate
// runs it backward.
double QBPlayer::clockTime() const {
  return play_origin_ + (QBpending.now() - play_clock_) * play_rate_ * 1000.0;
}

uint32_t QBPlayer::currentTime() const {
  if (!playing_) return last_time_;
  // Between two ticks the time runs on; the picture follows at the next one.
  const double time = std::round(clockTime());
  // A selection from 8000 to 9000 in a movie of 5000 ms has its end cut to 5000, before its start.
  // Raising the upper bound to the start keeps the low bound from exceeding the high one, which
  // std::clamp requires.
  return static_cast<uint32_t>(std::clamp<double>(time, rangeStart(), std::max(rangeEnd(), rangeStart())));
}

// The selection counts when its flag is on and both ends are set, a negative end being unset.
// Otherwise the range is the whole movie.
uint32_t QBPlayer::rangeStart() const {
  if ((flags_ & QB_PLAYER_PLAY_SELECTION) != 0 && start_time_ >= 0 && end_time_ >= 0) {
    return static_cast<uint32_t>(start_time_);
  }
  return 0;
}

uint32_t QBPlayer::rangeEnd() const {
  const uint32_t duration = movie_ != nullptr ? os_movie_duration(movie_) : 0;
  if ((flags_ & QB_PLAYER_PLAY_SELECTION) != 0 && start_time_ >= 0 && end_time_ >= 0) {
    return std::min(static_cast<uint32_t>(end_time_), duration);
  }
  return duration;
}

// The picture's part of the rectangle: the border comes off first, then the bar. An open movie
// without picture height gets a bar even with the flag off. draw() repeats this test, and the two
// must agree or the bar would be drawn where no room was kept for it. The height stops at 0
// because subtracting past it would wrap.
QBRectangle QBPlayer::movieArea() const {
  QBRectangle area = rect_;
  if ((flags_ & QB_FLAG_SHOW_BORDER) != 0) area = util_inset_rect(area, border_width_);
  const bool bar = (flags_ & QB_PLAYER_SHOW_CONTROLLER) != 0 || (isMovieOpen() && formatted_height_ == 0);
  if (bar) area.height = area.height > QB_PLAYER_CONTROLLER_HEIGHT ? area.height - QB_PLAYER_CONTROLLER_HEIGHT : 0;
  return area;
}

// The strip directly below movieArea(). It does not test whether a bar is shown; without one the
// strip lies below the picture's area, so callers check that themselves.
QBRectangle QBPlayer::controllerArea() const {
  const QBRectangle area = movieArea();
  QBRectangle bar = area;
  bar.y = qb_to_coord(int32_t{area.y} + area.height);
  bar.height = QB_PLAYER_CONTROLLER_HEIGHT;
  return bar;
}

// Sizes the player to its movie around the present centre: the scaled picture, plus the bar, plus
// the border on both sides. A 320 by 240 picture at scale 1 with a border of 2 and no bar gives
// 324 by 244. A player with a locked location keeps its rectangle.
void QBPlayer::fitRect() {
  if ((flags_ & QB_FLAG_LOCK_LOC) != 0) return;
  int64_t width = std::llround(formatted_width_ * scale_);
  int64_t height = std::llround(formatted_height_ * scale_);
  if ((flags_ & QB_PLAYER_SHOW_CONTROLLER) != 0 || height == 0) height += QB_PLAYER_CONTROLLER_HEIGHT;
  if ((flags_ & QB_FLAG_SHOW_BORDER) != 0) {
    width += 2 * int64_t{border_width_};
    height += 2 * int64_t{border_width_};
  }
  QBRectangle fitted{0, 0, clampu16(width), clampu16(height)};
  fitted = util_center_rect(rect_, fitted);
  // Stopping here when nothing changes also spares the decoded picture, which setRect() would
  // free.
  if (fitted.x == rect_.x && fitted.y == rect_.y && fitted.width == rect_.width && fitted.height == rect_.height) return;
  // The old rectangle is reported before setRect() replaces it, since the new one may not cover
  // it.
  if (isOpen() && QBcontrolservices != nullptr) QBcontrolservices->updateRect(getStack(), rect_);
  setRect(fitted);
  if (isOpen()) redraw(rect_, true);
}

void QBPlayer::setRect(const QBRectangle& rect) {
  rect_ = rect;
  // The picture is decoded again at the new size.
  freeFrame();
}

// Opens the movie on demand for draw() and play(). Having no file name counts as success, so true
// does not promise an open movie; setPause() tests that again.
bool QBPlayer::prepare() {
  if (isMovieOpen() || filename_ == nullptr) return true;
  if (!isOpen()) return false;
  return openMovie();
}

bool QBPlayer::openMovie() {
  // A relative path names a file of the current folder.
  QBOwnedText whole;
  const char* path = filename_.get();
  // A leading slash or a drive letter as in "C:" marks a full path. The name is not empty here,
  // since setFileName() stores null for empty text, so path[1] is at worst the terminator.
  if (!is_url(path) && path[0] != '/' && path[1] != ':') {
    QBOwnedText folder(os_get_current_folder());
    // The two extra bytes hold the slash and the terminator: "/home/a" and "b.mov" make 13
    // characters in 14 bytes. When the folder is unknown, the result too long or memory short, the
    // name is tried as it stands.
    if (folder != nullptr && strlen(folder.get()) + 1 + strlen(path) < kMaxPath) {
      whole.reset(engine_alloc_array<char>(strlen(folder.get()) + strlen(path) + 2));
      if (whole != nullptr) {
        strcpy(whole.get(), folder.get());
        strcat(whole.get(), "/");
        strcat(whole.get(), path);
        path = whole.get();
      }
    }
  }
  QBMovieStatus status = QBMovieStatus::cantOpen;
  movie_ = os_movie_open(path, status);
  if (movie_ == nullptr) {
    // A file the player owns is deleted even when it cannot be opened, as no later close would
    // come to do it.
    dropOwnedFile();
    set_result(status == QBMovieStatus::noBackend ? QB_PLAYER_NO_BACKEND : QB_PLAYER_CANT_OPEN);
    return false;
  }
  // The size must be known before fitRect(), which works out the rectangle from it.
  os_movie_size(movie_, formatted_width_, formatted_height_);
  // Every track of a movie just opened is enabled.
  enabled_tracks_ = UINT32_MAX;
  state_ |= QB_PSTATE_MOVIE_OPEN;
  fitRect();
  // Joins the chain of players with open movies at its head; shutMovie() takes the player out
  // again.
  next = QBplayers;
  QBplayers = this;
  // A time set by seek() before the movie was open is kept, cut to the duration.
  last_time_ = std::min(last_time_, os_movie_duration(movie_));
  // Marks the picture as not decoded, so makeFrame() cannot take an earlier one for the current
  // time.
  frame_time_ = UINT32_MAX;
  // What the movie opens with is no change.
  reported_start_ = start_time_;
  reported_end_ = end_time_;
  reported_time_ = last_time_;
  return true;
}

// Closes the movie without a message or redraw and returns whether it was left before its end.
// closeMovie() adds both; endClip() calls this directly because the player is about to go.
bool QBPlayer::shutMovie() {
  if (!isMovieOpen()) return false;
  QBpending.cancelMessage(this, kTick);
  playing_ = false;
  stopSound();
  // Worked out before the close, because the duration comes from the movie and last_time_ is reset
  // below.
  const bool early = last_time_ < os_movie_duration(movie_);
  freeFrame();
  os_movie_close(movie_);
  state_ &= ~uint32_t{QB_PSTATE_MOVIE_OPEN};
  // Walks the links rather than the players, so the head of the chain and a later member are
  // unlinked the same way.
  for (QBPlayer** link = &QBplayers; *link != nullptr; link = &(*link)->next) {
    if (*link == this) {
      *link = next;
      break;
    }
  }
  next = nullptr;
  last_time_ = 0;
  return early;
}

bool QBPlayer::closeMovie() {
  formatted_width_ = formatted_height_ = 0;
  if (!isMovieOpen()) return false;
  const bool early = shutMovie();
  dropOwnedFile();
  if ((flags_ & QB_PLAYER_DONT_REFRESH) == 0 && isOpen()) redraw(rect_, true);
  // A play that ran to the movie's end has already posted "playStopped" from tick(), so it is sent
  // here when the movie closes early. The message goes last, after the state is settled, since a
  // handler may act on the player.
  if (early) sendMessage("playStopped"_qb, nullptr, true, false);
  return true;
}

// Clearing the flag along with the deletion means the file is deleted at most once, however many
// closing paths come through here.
void QBPlayer::dropOwnedFile() {
  if (owns_file_ && filename_ != nullptr) os_delete_file(filename_.get());
  owns_file_ = false;
}

// The queue takes over the name, so it gets a heap copy and not the literal. Without memory the
// message is dropped. What is posted comes back through timer().
void QBPlayer::post(const char* message, const char* parameter) {
  char* name = util_clone_cstring(message);
  if (name != nullptr) QBpending.postMessage(this, name, parameter, nullptr);
}

// Asks for one tick per picture at the current rate: an interval of 40 ms gives 20 ms at rate 2.
// At rate 8 the 5 ms wanted is raised to 10, and at rate 0.01 the 4000 ms wanted is cut to 1000.
void QBPlayer::queueTick() {
  const uint32_t interval = os_movie_frame_interval(movie_);
  const double rate = std::fabs(play_rate_);
  const double wanted = rate > 0 ? interval / rate : kMaxTickMs;
  const auto delay = static_cast<uint16_t>(std::clamp<double>(wanted, kMinTickMs, kMaxTickMs));
  QBpending.addMessage(this, kTick, delay);
}

bool QBPlayer::play() {
  if (!prepare()) return false;
  return setPause(false);
}

// Returns false just when no movie is open; a request that changes nothing still returns true.
bool QBPlayer::setPause(bool pause) {
  if (!isMovieOpen()) return false;
  if (pause) {
    if (!playing_) return true;
    // Brings last_time_ up to the clock before the play stops. This tick may itself reach the end,
    // stop the play and post "playStopped", hence the second test of playing_.
    tick();
    if (!playing_) return true;
    playing_ = false;
    stopSound();
    // Comes after tick(), which queues another tick whenever the play goes on.
    QBpending.cancelMessage(this, kTick);
    post(last_time_ < os_movie_duration(movie_) ? "playPaused" : "playStopped", nullptr);
    return true;
  }
  if (playing_ || play_rate_ == 0) return true;
  // At the end of the range a play starts it again.
  if (play_rate_ > 0 && last_time_ >= rangeEnd()) seek(rangeStart());
  if (play_rate_ < 0 && last_time_ <= rangeStart()) seek(rangeEnd());
  playing_ = true;
  // Starts the clock from the time shown; both values belong together, as clockTime() measures
  // from the pair.
  play_origin_ = last_time_;
  play_clock_ = QBpending.now();
  startSound();
  post("playStarted", nullptr);
  queueTick();
  return true;
}

// Moves the play to the clock's time: wrap or stop at the end of the range, fire the callbacks
// passed, redraw, then queue the next tick. setPause() and the play rate property also call it to
// catch up before they change the state.
void QBPlayer::tick() {
  if (!playing_ || movie_ == nullptr) return;
  const double now = QBpending.now();
  const uint32_t start = rangeStart();
  const uint32_t end = std::max(rangeEnd(), start);
  double time = std::round(clockTime());
  bool stopped = false;
  bool wrapped = false;
  const bool looping = (flags_ & QB_PLAYER_LOOPING) != 0 && end > start;
  if (time >= end && play_rate_ > 0) {
    if (looping) {
      // Carries the overshoot into the next round: in a range from 1000 to 5000, a time of 5300
      // becomes 1300.
      time = start + std::fmod(time - start, static_cast<double>(end - start));
      // A wrap fires in two spans, up to the end here and from the start further down. A single
      // call from 4900 to 1300 would look like backward play.
      fireCallbacks(last_time_, end);
      last_time_ = start;
      play_origin_ = static_cast<uint32_t>(time);
      play_clock_ = now;
      wrapped = true;
    } else {
      time = end;
      stopped = true;
    }
  } else if (time <= start && play_rate_ < 0) {
    if (looping) {
      // The mirror case: in the same range, a backward time of 700 becomes 4700.
      time = end - std::fmod(start - time, static_cast<double>(end - start));
      fireCallbacks(last_time_, start);
      last_time_ = end;
      play_origin_ = static_cast<uint32_t>(time);
      play_clock_ = now;
      wrapped = true;
    } else {
      time = start;
      stopped = true;
    }
  }
  const auto reached = static_cast<uint32_t>(std::clamp<double>(time, start, end));
  fireCallbacks(last_time_, reached);
  if (reached != last_time_) {
    last_time_ = reached;
    redrawMovie();
  }
  if (stopped) {
    playing_ = false;
    stopSound();
    // A tick may still be queued when this call came from setPause() or a rate change rather than
    // from the timer.
    QBpending.cancelMessage(this, kTick);
    post("playStopped", nullptr);
    return;
  }
  // A loop starts its sound again.
  if (wrapped) startSound();
  queueTick();
}

void QBPlayer::startSound() {
  stopSound();
  if (!playing_ || play_rate_ != 1.0 || movie_ == nullptr) return;
  QBMovieSound sound;
  // The sound is taken from the time shown to the end of the range, so a selection is not heard
  // past its end.
  if (!os_movie_sound(movie_, last_time_, rangeEnd(), sound)) return;
  sound_ = os_sound_open(sound.channels, 2, sound.rate);
  if (sound_ == nullptr || !os_sound_play(sound_, sound.samples, sound.size, false)) {
    // Without a device the movie plays on unheard.
    os_sound_close(sound_);
    engine_delete(sound.samples);
    return;
  }
  // Holds the samples for as long as the sound is open; stopSound() releases them.
  sound_samples_.reset(sound.samples);
}

void QBPlayer::stopSound() {
  // The sound is closed before the samples it plays from are freed.
  os_sound_close(sound_);
  sound_samples_.reset();
}

// Posts the messages whose times lie between two movie times. A line reads time, comma, message
// and optional parameter: "1500,showTitle intro" posts showTitle with "intro", and
// "1500,showTitle" posts it with "1500". The span leaves out the time it starts from, so with
// ticks at 1000, 1040 and 1080 a callback at 1040 fires once.
void QBPlayer::fireCallbacks(uint32_t from, uint32_t to) {
  if (callbacks_ == nullptr || from == to) return;
  const uint32_t low = std::min(from, to), high = std::max(from, to);
  const char* line = callbacks_.get();
  while (*line != '\0') {
    const char* end = strchr(line, '\n');
    if (end == nullptr) end = line + strlen(line);
    const char* comma = static_cast<const char*>(memchr(line, ',', static_cast<size_t>(end - line)));
    // A line without a comma ends the list.
    if (comma == nullptr) break;
    double at = 0;
    const QBString time_text(line, static_cast<uint32_t>(comma - line));
    // A line whose time is not a number or is negative is passed over, and the lines after it
    // still count.
    if (util_strtonum(time_text, at, false) && at >= 0) {
      const auto when = static_cast<uint64_t>(at);
      // Forward the time reached fires, backward the time left.
      const bool fires = from < to ? when > low && when <= high : when >= low && when < high;
      if (fires) {
        const char* word = comma + 1;
        while (word < end && (*word == ' ' || *word == '\t')) ++word;
        const char* word_end = word;
        while (word_end < end && *word_end != ' ' && *word_end != '\t' && *word_end != '\r') ++word_end;
        QBOwnedText message(util_clone_text(QBString(word, static_cast<uint32_t>(word_end - word))));
        const char* rest = word_end < end ? word_end + 1 : end;
        // Drops the carriage return of a CRLF line end, so that it does not become part of the
        // parameter.
        const char* rest_end = end > rest && end[-1] == '\r' ? end - 1 : end;
        QBOwnedText parameter(rest < rest_end ? util_clone_text(QBString(rest, static_cast<uint32_t>(rest_end - rest)))
                                              : util_clone_text(time_text));
        if (message != nullptr && message.get()[0] != '\0' && parameter != nullptr) {
          // The queue takes the message name over, while the parameter stays owned here and is
          // freed at the end of the block.
          QBpending.postMessage(this, message.release(), parameter.get(), nullptr);
        }
      }
    }
    if (*end == '\0') break;
    line = end + 1;
  }
}

// Moves to a time cut to the duration but not to the selection, and fires no callbacks. While
// playing it restarts the clock pair even when the time stays the same, which the play rate
// property relies on.
void QBPlayer::seek(uint32_t time) {
  if (movie_ != nullptr) time = std::min(time, os_movie_duration(movie_));
  if (playing_) {
    play_origin_ = time;
    play_clock_ = QBpending.now();
  }
  if (time == last_time_) return;
  last_time_ = time;
  // The sound follows the time moved while playing.
  if (playing_) startSound();
  redrawMovie();
}

void QBPlayer::stepForward() {
  if (!isMovieOpen()) return;
  setPause(true);
  const uint32_t interval = os_movie_frame_interval(movie_);
  // Goes to the next multiple of the interval: with 40 ms, both 80 and 100 lead to 120. seek()
  // stops it at the duration.
  seek((last_time_ / interval + 1) * interval);
}

void QBPlayer::stepBackward() {
  if (!isMovieOpen()) return;
  setPause(true);
  const uint32_t interval = os_movie_frame_interval(movie_);
  // With 40 ms, 100 goes back to 80, 80 goes to 40, and 0 stays at 0.
  const uint32_t frame = last_time_ / interval;
  // A time between two pictures goes back to the one it shows.
  seek((last_time_ % interval != 0 ? frame : (frame > 0 ? frame - 1 : 0)) * interval);
}

void QBPlayer::timer(const char* name, QBParameter* params) {
  if (name == kTick) {
    tick();
    return;
  }
  // The end of a clip player's movie ends the player.
  if (clip_player_ && strcmp(name, "playStopped") == 0) {
    // endClip() deletes the player, so no member may be touched after it.
    endClip();
    return;
  }
  QBControl::timer(name, params);
}

// Takes the player off its card and its stack and returns the card that held it, or null when none
// did. The caller still has the player to delete.
QBObject* QBPlayer::leaveCard() {
  QBObject* stack = getStack();
  QBObject* card = nullptr;
  if (QBcontrolservices == nullptr) return nullptr;
  // Leaving an open card closes the player, which gives it back to the stack.
  if (QBObject* owner = owner_; owner != nullptr && owner->getType() == QB_TYPE_CARD) {
    if (QBcontrolservices->removeFromCard(owner, this, false, true)) card = owner;
  } else if (QBObject* cards = QBcontrolservices->getCards(stack)) {
    // A closed card gave the player back to its stack.
    QBObject* each = cards;
    // The cards form a ring, so the walk ends when it is back at the first one.
    do {
      if (QBcontrolservices->removeFromCard(each, this, false, true)) {
        card = each;
        break;
      }
      each = qb_next(each);
    } while (each != cards);
  }
  QBcontrolservices->removeFromStack(stack, this);
  QBcontrolservices->updateRect(stack, rect_);
  return card;
}

void QBPlayer::endClip() {
  // What the card hears is taken before the player goes.
  QBOwnedText name(util_clone_cstring(getName() != nullptr ? getName() : ""));
  // shutMovie() rather than closeMovie(), so the player sends no message of its own; the card gets
  // "playStopped" below instead.
  shutMovie();
  dropOwnedFile();
  QBObject* card = leaveCard();
  // From here on just the locals card and name may be used.
  delete this;
  if (card != nullptr && name != nullptr) card->sendMessageWithString("playStopped"_qb, QBString::fromCString(name.get()));
}

// The controller bar and the changes it reports.

uint32_t QBPlayer::trackTime() const {
  // The play button takes a square at the left of the bar, and the track is the rest. The position
  // is limited to 0 through 1, so a drag past either end gives time 0 or the duration: halfway
  // along a movie of 10000 ms is 5000. The fallback width of 1 avoids a division by zero on a
  // narrow bar.
  const QBRectangle bar = controllerArea();
  const int32_t track = bar.width > QB_PLAYER_CONTROLLER_HEIGHT ? bar.width - QB_PLAYER_CONTROLLER_HEIGHT : 1;
  const double at = std::clamp(static_cast<double>(mousex_ - bar.x - QB_PLAYER_CONTROLLER_HEIGHT) / track, 0.0, 1.0);
  return static_cast<uint32_t>(std::lround(at * os_movie_duration(movie_)));
}

// Returns true when the press belonged to the bar. The button toggles the play, and elsewhere on
// the bar a drag starts that dragController() carries on.
bool QBPlayer::pressController() {
  if (!isMovieOpen() || (flags_ & QB_PLAYER_SHOW_CONTROLLER) == 0 ||
      !util_point_in_rect(controllerArea(), mousex_, mousey_)) {
    return false;
  }
  const QBRectangle bar = controllerArea();
  if (mousex_ < bar.x + QB_PLAYER_CONTROLLER_HEIGHT) {
    // Passing the present state toggles it: a playing movie pauses, a paused one plays.
    setPause(playing_);
    return true;
  }
  const uint32_t time = trackTime();
  if ((flags_ & QB_PLAYER_SHOW_SELECTION) != 0 && (QBmodifierstate & QB_MOD_SHIFT) != 0) {
    // The selection runs from the time shown to the time pressed, either way.
    controller_drag_ = ControllerDrag::selection;
    selection_anchor_ = last_time_;
    start_time_ = static_cast<int32_t>(std::min(selection_anchor_, time));
    end_time_ = static_cast<int32_t>(std::max(selection_anchor_, time));
    redrawMovie();
  } else {
    controller_drag_ = ControllerDrag::time;
    seek(time);
  }
  reportChanges();
  return true;
}

void QBPlayer::dragController() {
  if (!isMovieOpen()) {
    // The movie may have been closed since the press, and trackTime() needs its duration.
    controller_drag_ = ControllerDrag::none;
    return;
  }
  const uint32_t time = trackTime();
  if (controller_drag_ == ControllerDrag::selection) {
    // The anchor stays where the press put it: from an anchor of 4000, a drag to 2500 selects 2500
    // to 4000, and one to 6000 selects 4000 to 6000.
    start_time_ = static_cast<int32_t>(std::min(selection_anchor_, time));
    end_time_ = static_cast<int32_t>(std::max(selection_anchor_, time));
    redrawMovie();
  } else {
    seek(time);
  }
  reportChanges();
}

// Sends messages for a selection or time that differs from the one last reported. The new values
// are stored before sending, so a handler that leads back here does not get the same change twice.
void QBPlayer::reportChanges() {
  if (!isMovieOpen()) return;
  if (start_time_ != reported_start_ || end_time_ != reported_end_) {
    reported_start_ = start_time_;
    reported_end_ = end_time_;
    sendMessage("selectionChanged"_qb, nullptr, true, false);
    // A handler may have closed the movie.
    if (!isMovieOpen()) return;
  }
  // Read after the first message, whose handler may have moved the time. During a play this is the
  // running time, not that of the last tick.
  const uint32_t time = currentTime();
  if (time != reported_time_) {
    reported_time_ = time;
    char digits[16];
    const int n = snprintf(digits, sizeof digits, "%u", time);
    sendMessageWithString("currentTimeChanged"_qb, QBString(digits, static_cast<uint32_t>(n > 0 ? n : 0)));
  }
}

// A drag on the bar keeps the move to itself; other moves go to the base class first and are
// followed by a check for changes.
bool QBPlayer::mouseMove(int16_t x, int16_t y) {
  if (controller_drag_ != ControllerDrag::none && (state_ & QB_CSTATE_PRESSED) != 0) {
    mousex_ = x;
    mousey_ = y;
    dragController();
    return true;
  }
  const bool taken = QBControl::mouseMove(x, y);
  if (taken && isMovieOpen()) reportChanges();
  return taken;
}

bool QBPlayer::keyDown(const char* text, uint32_t key) {
  const bool taken = QBControl::keyDown(text, key);
  reportChanges();
  return taken;
}

// Drawing.

void QBPlayer::redrawMovie() {
  if (isOpen() && isVisible()) redraw(rect_, true);
}

// Releases the picture and its pixel buffer and resets size and time, so the next makeFrame()
// allocates and decodes afresh.
void QBPlayer::freeFrame() {
  if (frame_ != nullptr && QBscreen != nullptr) QBscreen->freePixmap(frame_);
  frame_ = nullptr;
  engine_delete(pixels_);
  pixels_ = nullptr;
  frame_width_ = frame_height_ = 0;
  frame_time_ = UINT32_MAX;
}

// Makes frame_ hold the picture for last_time_ at the area's size. A false return means there is
// nothing to copy to the screen.
bool QBPlayer::makeFrame() {
  const QBRectangle area = movieArea();
  if (movie_ == nullptr || QBscreen == nullptr || formatted_width_ == 0 || formatted_height_ == 0) return false;
  if (area.width == 0 || area.height == 0 || area.width > QB_MOVIE_MAX_SIDE || area.height > QB_MOVIE_MAX_SIDE) {
    return false;
  }
  // Size and time together identify the picture, so a redraw for another reason does not decode
  // again.
  if (frame_ != nullptr && frame_width_ == area.width && frame_height_ == area.height && frame_time_ == last_time_) {
    return true;
  }
  if (frame_width_ != area.width || frame_height_ != area.height) {
    freeFrame();
    // The product is taken in 64 bits, so it cannot overflow before the allocation.
    pixels_ = engine_alloc_array<uint32_t>(uint64_t{area.width} * area.height);
    if (pixels_ == nullptr) return false;
    frame_ = QBscreen->createPixmap(area.width, area.height, 0, false);
    if (frame_ == nullptr) {
      freeFrame();
      return false;
    }
    // The size is recorded once both buffers exist. After a failure it stays 0, and the next call
    // tries again.
    frame_width_ = area.width;
    frame_height_ = area.height;
  }
  uint32_t shown = 0;
  if (!os_movie_frame(movie_, last_time_, area.width, area.height, pixels_, shown)) return false;
  QBImageBuffer* image = QBscreen->createImage(32, area.width, area.height, false, 0);
  if (image == nullptr) return false;
  if (image->bits_per_pixel == 32) {
    for (uint32_t y = 0; y < area.height; ++y) {
      // Copies row by row because the image's rows may be longer than the width times four bytes.
      memcpy(image->data + static_cast<size_t>(y) * image->bytes_per_line, pixels_ + static_cast<size_t>(y) * area.width,
             size_t{area.width} * 4);
    }
    QBscreen->putImage(frame_, image, 0, 0, 0, 0, area.width, area.height);
  }
  QBscreen->destroyImage(image);
  frame_time_ = last_time_;
  return true;
}

void QBPlayer::drawController(QBDrawContext& dc) const {
  const QBRectangle bar = controllerArea();
  if (bar.width == 0) return;
  dc.setForeground(dc.getWhite());
  dc.fillRect(bar);
  dc.setForeground(dc.getBlack());
  dc.setLineAttributes(0, QB_LINE_SOLID, QB_CAP_FLAT, QB_JOIN_BEVEL);
  dc.drawRect(bar);
  const int16_t left = bar.x, top = bar.y;
  if (playing_) {
    // Pause: two bars.
    dc.fillRect(QBRectangle{qb_to_coord(left + 4), qb_to_coord(top + 3), 2, 9});
    dc.fillRect(QBRectangle{qb_to_coord(left + 9), qb_to_coord(top + 3), 2, 9});
  } else {
    const QBPoint play[3] = {{qb_to_coord(left + 4), qb_to_coord(top + 3)},
                             {qb_to_coord(left + 11), qb_to_coord(top + 7)},
                             {qb_to_coord(left + 4), qb_to_coord(top + 11)}};
    dc.fillPolygon(play, 3);
  }
  // Too narrow for a track: the button stands alone.
  if (bar.width <= QB_PLAYER_CONTROLLER_HEIGHT + 4) return;
  const int32_t track_left = left + QB_PLAYER_CONTROLLER_HEIGHT;
  const int32_t track_width = bar.width - QB_PLAYER_CONTROLLER_HEIGHT - 4;
  const int16_t middle = qb_to_coord(top + QB_PLAYER_CONTROLLER_HEIGHT / 2);
  dc.drawLine(qb_to_coord(track_left), middle, qb_to_coord(track_left + track_width), middle);
  const uint32_t duration = movie_ != nullptr ? os_movie_duration(movie_) : 0;
  // The marker follows last_time_, the time of the picture drawn, not the running clock. At 2500
  // of 10000 ms on a track 200 wide it sits at 50. The product needs 64 bits: 3600000 times 2000
  // exceeds 32.
  const int32_t at = duration != 0 ? static_cast<int32_t>(uint64_t{last_time_} * static_cast<uint32_t>(track_width) / duration) : 0;
  // Two to the left with a width of 5 centres the marker on its position.
  dc.fillRect(QBRectangle{qb_to_coord(track_left + at - 2), qb_to_coord(top + 3), 5, 9});
}

void QBPlayer::draw(QBDrawContext& dc, const QBRectangle& dirty) {
  (void)dirty;
  if ((flags_ & QB_PLAYER_DONT_REFRESH) == 0) prepare();
  // Read after prepare(), since opening the movie may resize the player through fitRect().
  const QBRectangle area = movieArea();
  if ((flags_ & QB_FLAG_OPAQUE) != 0) {
    setDrawColor(dc, QB_SLOT_BACK, false, false);
    dc.fillRect(area);
  }
  if (isMovieOpen() && makeFrame()) {
    dc.copyPixmap(frame_, nullptr, 0, 0, frame_width_, frame_height_, area.x, area.y, ink_);
  }
  if (isMovieOpen() && ((flags_ & QB_PLAYER_SHOW_CONTROLLER) != 0 || formatted_height_ == 0)) drawController(dc);
  if ((flags_ & QB_FLAG_SHOW_BORDER) != 0) {
    if ((flags_ & QB_FLAG_THREE_D) != 0) {
      draw3DBorder(dc, rect_, 2, border_width_);
    } else {
      drawBorder(dc, rect_, border_width_);
    }
  }
  if ((state_ & QB_STATE_FOCUSED) != 0) drawFocusBorder(dc, rect_, QB_FOCUS_BORDER_WIDTH);
  if ((state_ & QB_STATE_SELECTED) != 0) drawHandles(dc);
}
