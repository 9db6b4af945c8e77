// The player's properties.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "controls/player/player.h"
#include "core/base/error.h"
#include "core/base/errorcodes.h"
#include "core/base/globals.h"
#include "core/base/memory.h"
#include "core/base/qbstring.h"
#include "core/script/expression.h"
#include "core/script/globals.h"
#include "core/script/propertyids.h"
#include "core/values/execpoint.h"
#include "core/values/numbers.h"
#include "core/values/variable.h"
#include "objects/base/object_properties.h"
#include "platform/movie.h"

namespace {

constexpr QBExecError kBadBoolean = QB_EE_NOT_A_BOOLEAN;
constexpr QBExecError kBadNumber = QB_EE_PROPERTY_NOT_A_NUMBER;
// Movie times count milliseconds.
constexpr int32_t kTimeScaleUnits = 1000;

const char* media_name(QBMovieMedia media) {
  switch (media) {
    case QB_MOVIE_AUDIO: return "audio";
    case QB_MOVIE_TEXT: return "text";
    default: return "video";
  }
}

// The value as text, a number being converted in place first. An array or a failed conversion
// gives empty text, which the setters here treat like an empty value.
QBString value_text(QBExecPoint& value) {
  if (value.kind == QB_VALUE_NUMBER && !value.numberToString()) return QBString();
  return value.kind == QB_VALUE_ARRAY ? QBString() : value.getString();
}

}  // namespace

// Writes one line for each track, as id, media, offset and duration: "1,video,0,5000". Without a
// movie the text is empty. The longest line, three numbers of ten digits with the word and commas,
// has 38 characters and fits the buffer.
QBEvalStatus QBPlayer::tracksText(QBExecPoint& ep) const {
  if (!ep.copyString("", 0)) return QBEvalStatus::kError;
  const uint32_t count = movie_ != nullptr ? os_movie_track_count(movie_) : 0;
  for (uint32_t i = 0; i < count; ++i) {
    QBMovieTrack track;
    if (!os_movie_track(movie_, i, track)) break;
    char line[64];
    const int n = snprintf(line, sizeof line, "%u,%s,%u,%u", track.id, media_name(track.media), track.offset,
                           track.duration);
    if (n <= 0 || !ep.appendWithSeparator(QBString(line, static_cast<uint32_t>(n)), QB_SEPARATOR_LF, i == 0)) {
      return QBEvalStatus::kError;
    }
  }
  return QBEvalStatus::kOk;
}

// Gathers the kinds as bits, then names each once in a fixed order, whatever the order of the
// tracks: audio, video, audio gives "video,audio".
QBEvalStatus QBPlayer::mediaTypesText(QBExecPoint& ep) const {
  if (!ep.copyString("", 0)) return QBEvalStatus::kError;
  uint8_t present = 0;
  const uint32_t count = movie_ != nullptr ? os_movie_track_count(movie_) : 0;
  for (uint32_t i = 0; i < count; ++i) {
    QBMovieTrack track;
    if (os_movie_track(movie_, i, track)) present = static_cast<uint8_t>(present | track.media);
  }
  bool first = true;
  for (QBMovieMedia media : {QB_MOVIE_VIDEO, QB_MOVIE_AUDIO, QB_MOVIE_TEXT}) {
    if ((present & media) == 0) continue;
    if (!ep.appendWithSeparator(QBString::fromCString(media_name(media)), QB_SEPARATOR_COMMA, first)) {
      return QBEvalStatus::kError;
    }
    first = false;
  }
  return QBEvalStatus::kOk;
}

QBEvalStatus QBPlayer::getProperty(uint32_t part, uint16_t property, QBExecPoint& ep, const QBString& index,
                                   bool effective) {
  switch (property) {
    case QB_P_PLAY_LOUDNESS: ep.setInt(loudness_); return QBEvalStatus::kOk;
    case QB_P_FILE_NAME: return qb_answer_text(ep, filename_.get());
    case QB_P_ALWAYS_BUFFER: return qb_answer_boolean(ep, (flags_ & QB_PLAYER_ALWAYS_BUFFER) != 0);
    case QB_P_DONT_REFRESH: return qb_answer_boolean(ep, (flags_ & QB_PLAYER_DONT_REFRESH) != 0);
    case QB_P_CALLBACKS: return qb_answer_text(ep, callbacks_.get());
    // Answers the running time while playing, not the time of the last picture.
    case QB_P_CURRENT_TIME: ep.setNumberFormatted(currentTime(), 0, 0, 0); return QBEvalStatus::kOk;
    case QB_P_DURATION:
      ep.setNumberFormatted(movie_ != nullptr ? os_movie_duration(movie_) : 0, 0, 0, 0);
      return QBEvalStatus::kOk;
    case QB_P_LOOPING: return qb_answer_boolean(ep, (flags_ & QB_PLAYER_LOOPING) != 0);
    case QB_P_PLAY_RATE: ep.setNumberFormatted(play_rate_, 8, 6, 0); return QBEvalStatus::kOk;
    case QB_P_SHOW_BADGE: return qb_answer_boolean(ep, (flags_ & QB_PLAYER_SHOW_BADGE) != 0);
    case QB_P_SHOW_CONTROLLER: return qb_answer_boolean(ep, (flags_ & QB_PLAYER_SHOW_CONTROLLER) != 0);
    case QB_P_START_TIME:
    case QB_P_END_TIME: {
      const int32_t time = property == QB_P_START_TIME ? start_time_ : end_time_;
      // A negative time means no selection is set, and a script sees that as empty.
      if (time < 0) return qb_answer_text(ep, "");
      ep.setInt(time);
      return QBEvalStatus::kOk;
    }
    case QB_P_TIME_SCALE: ep.setInt(kTimeScaleUnits); return QBEvalStatus::kOk;
    case QB_P_PLAY_SELECTION: return qb_answer_boolean(ep, (flags_ & QB_PLAYER_PLAY_SELECTION) != 0);
    case QB_P_SHOW_SELECTION: return qb_answer_boolean(ep, (flags_ & QB_PLAYER_SHOW_SELECTION) != 0);
    case QB_P_PAUSED: return qb_answer_boolean(ep, isStopped());
    // The engine's movies have no movie controller of the system's.
    case QB_P_MOVIE_CONTROLLER_ID: ep.setInt(0); return QBEvalStatus::kOk;
    case QB_P_TRACK_COUNT:
      ep.setNumberFormatted(movie_ != nullptr ? os_movie_track_count(movie_) : 0, 0, 0, 0);
      return QBEvalStatus::kOk;
    case QB_P_TRACKS: return tracksText(ep);
    case QB_P_ENABLED_TRACKS: {
      if (!ep.copyString("", 0)) return QBEvalStatus::kError;
      const uint32_t count = movie_ != nullptr ? os_movie_track_count(movie_) : 0;
      bool first = true;
      for (uint32_t i = 0; i < count; ++i) {
        // Tracks are listed by position counted from 1, not by the id that tracksText() writes.
        // The remainder keeps the shift within the 32 bits of the mask. Just after opening, every
        // bit is set, so the list names all the tracks.
        if ((enabled_tracks_ & (uint32_t{1} << (i % 32))) == 0) continue;
        char digits[16];
        const int n = snprintf(digits, sizeof digits, "%u", i + 1);
        if (!ep.appendWithSeparator(QBString(digits, static_cast<uint32_t>(n)), QB_SEPARATOR_LF, first)) {
          return QBEvalStatus::kError;
        }
        first = false;
      }
      return QBEvalStatus::kOk;
    }
    case QB_P_MEDIA_TYPES: return mediaTypesText(ep);
    case QB_P_FORMATTED_WIDTH: ep.setInt(formatted_width_); return QBEvalStatus::kOk;
    case QB_P_FORMATTED_HEIGHT: ep.setInt(formatted_height_); return QBEvalStatus::kOk;
    default: return QBControl::getProperty(part, property, ep, index, effective);
  }
}

// Changes the file but does not open it; the next prepare(), from draw() or play(), does that.
// Returns false when memory runs out.
bool QBPlayer::setFileName(const QBString& name) {
  // The player never deletes a file it no longer names.
  dropOwnedFile();
  const char* now = filename_ != nullptr ? filename_.get() : "";
  // Naming the present file again, case ignored, leaves an open movie and its selection alone.
  if (util_equal_nocase(QBString::fromCString(now), name)) return true;
  char* copy = nullptr;
  // Copied before anything is closed, so a failed allocation leaves the old movie and name in
  // place. An empty name keeps the copy null, which prepare() takes as nothing to open.
  if (name.length != 0 && (copy = util_clone_text(name)) == nullptr) return false;
  closeMovie();
  // The selection belonged to the old movie, so both ends become unset.
  start_time_ = end_time_ = -1;
  filename_.reset(copy);
  return true;
}

bool QBPlayer::setClip(const char* name, const char* path, bool ownsFile) {
  if (!setName(name) || !setFileName(QBString::fromCString(path != nullptr ? path : ""))) return false;
  // Set after setFileName(), which clears the ownership flag. With an empty path there is no file
  // to own.
  owns_file_ = ownsFile && filename_ != nullptr;
  // From now on the "playStopped" that reaches timer() removes and deletes the player.
  clip_player_ = true;
  return true;
}

// Sets one end of the selection and keeps the pair in order, with both ends set or both unset.
// Empty text clears both, whichever end was named; a negative time counts as 0.
QBEvalStatus QBPlayer::setStartOrEnd(uint16_t property, QBExecPoint& value) {
  const QBString text = value_text(value);
  if (text.length == 0) {
    start_time_ = end_time_ = -1;
    return QBEvalStatus::kOk;
  }
  int32_t time = 0;
  if (!value.getInt32(time, 0, 0, kBadNumber)) return QBEvalStatus::kError;
  time = std::max(time, 0);
  if (property == QB_P_START_TIME) {
    start_time_ = time;
    // A first start selects through to the end: 3000 in a movie of 10000 ms gives 3000 to 10000.
    // With no movie open the duration is 0, and the next line raises the end to the start.
    if (end_time_ < 0) end_time_ = static_cast<int32_t>(movie_ != nullptr ? os_movie_duration(movie_) : 0);
    // The end just set wins over the other one: a start of 6000 against an end of 4000 gives 6000
    // to 6000.
    if (end_time_ < start_time_) end_time_ = start_time_;
  } else {
    end_time_ = time;
    if (start_time_ < 0) start_time_ = 0;
    // Likewise an end of 2000 against a start of 5000 gives 2000 to 2000.
    if (start_time_ > end_time_) start_time_ = end_time_;
  }
  return QBEvalStatus::kOk;
}

// Takes track positions counted from 1, separated by commas or line feeds, with empty items
// skipped. "1,3" sets bits 0 and 2, a mask of 5. The mask is built aside and stored once the whole
// list is valid, so an error changes nothing.
QBEvalStatus QBPlayer::setEnabledTracks(const QBString& list) {
  const uint32_t count = movie_ != nullptr ? os_movie_track_count(movie_) : 0;
  uint32_t enabled = 0;
  uint32_t at = 0;
  while (at < list.length) {
    uint32_t end = at;
    while (end < list.length && list.sptr[end] != '\n' && list.sptr[end] != ',') ++end;
    const QBString word(list.sptr + at, end - at);
    double id = 0;
    if (word.length != 0) {
      // Fractions and numbers outside 1 through the track count are refused. With no movie the
      // count is 0, so no number is accepted.
      if (!util_strtonum(word, id, false) || id < 1 || id > count || id != std::floor(id)) {
        QBexecerrors.add(kBadNumber, 0, 0, word);
        return QBEvalStatus::kError;
      }
      enabled |= uint32_t{1} << ((static_cast<uint32_t>(id) - 1) % 32);
    }
    at = end + 1;
  }
  enabled_tracks_ = enabled;
  // The first picture track enabled is the one drawn; with none the movie shows no
  // picture.
  uint32_t picture = 0;
  for (uint32_t i = 0; i < count && picture == 0; ++i) {
    QBMovieTrack track;
    if ((enabled & (uint32_t{1} << (i % 32))) != 0 && os_movie_track(movie_, i, track) && track.media == QB_MOVIE_VIDEO) {
      // The movie is told the track's id, not its position; 0 stands for no picture and keeps the
      // loop looking.
      picture = track.id;
    }
  }
  if (movie_ != nullptr) {
    os_movie_choose_picture(movie_, picture);
    // Another picture track may have another size, and fitRect() below works from these values.
    os_movie_size(movie_, formatted_width_, formatted_height_);
  }
  // The time and size may be unchanged, in which case makeFrame() would go on showing the old
  // track's picture.
  freeFrame();
  fitRect();
  return QBEvalStatus::kOk;
}

QBEvalStatus QBPlayer::setProperty(uint32_t part, uint16_t property, QBExecPoint& value, const QBString& name,
                                   const QBString& index, bool effective) {
  // Reads a boolean into a flag and tells through changed whether the flag really switched. It
  // returns false for a value that is no boolean, leaving the flag as it was.
  auto flag = [&](uint32_t mask, bool& changed) {
    bool on = false;
    if (!value.getBoolean(on, 0, 0, kBadBoolean)) return false;
    changed = ((flags_ & mask) != 0) != on;
    setFlag(on, mask);
    return true;
  };
  // Decides on the redraw at the end. Cases that affect nothing visible, or that redraw by
  // themselves, set it to false.
  bool changed = true;
  switch (property) {
    case QB_P_PLAY_LOUDNESS: {
      int32_t loudness = 0;
      if (!value.getInt32(loudness, 0, 0, kBadNumber)) return QBEvalStatus::kError;
      // Values outside the scale are limited rather than refused: 150 is stored as 100.
      loudness_ = static_cast<uint16_t>(std::clamp(loudness, 0, 100));
      changed = false;
      break;
    }
    case QB_P_FILE_NAME:
      if (!setFileName(value_text(value))) return QBEvalStatus::kError;
      break;
    case QB_P_ALWAYS_BUFFER:
      if (!flag(QB_PLAYER_ALWAYS_BUFFER, changed)) return QBEvalStatus::kError;
      break;
    case QB_P_DONT_REFRESH:
      if (!flag(QB_PLAYER_DONT_REFRESH, changed)) return QBEvalStatus::kError;
      changed = false;
      break;
    case QB_P_CALLBACKS: {
      const QBString text = value_text(value);
      char* copy = nullptr;
      // The copy comes first, so a failed allocation keeps the old list. Empty text leaves a null
      // list, which fireCallbacks() skips.
      if (text.length != 0 && (copy = util_clone_text(text)) == nullptr) return QBEvalStatus::kError;
      callbacks_.reset(copy);
      changed = false;
      break;
    }
    case QB_P_CURRENT_TIME: {
      int32_t time = 0;
      if (!value.getInt32(time, 0, 0, kBadNumber)) return QBEvalStatus::kError;
      seek(static_cast<uint32_t>(std::max(time, 0)));
      changed = false;
      break;
    }
    case QB_P_LOOPING:
      if (!flag(QB_PLAYER_LOOPING, changed)) return QBEvalStatus::kError;
      changed = false;
      break;
    case QB_P_PLAY_RATE: {
      double rate = 0;
      if (!value.getReal(rate, 0, 0, kBadNumber)) return QBEvalStatus::kError;
      // Written as a negated comparison so that a value that is not a number, for which each
      // comparison is false, is refused too.
      if (!(std::fabs(rate) <= QB_PLAYER_MAX_RATE)) {
        QBexecerrors.add(kBadNumber, 0, 0, value_text(value));
        return QBEvalStatus::kError;
      }
      // Pausing comes before the rate is stored, so the last stretch is still measured at the old
      // rate.
      if (rate == 0) setPause(true);
      // The new rate runs from the time reached at the old one.
      if (playing_) tick();
      play_rate_ = rate;
      // Tested again because the tick above may have reached the end and stopped the play.
      if (playing_) {
        // The time stays the same, but seek() restarts the clock from it. Otherwise clockTime()
        // would apply the new rate to time already played. seek() returns early on an equal time,
        // so the sound has to be restarted separately.
        seek(last_time_);
        // Only rate 1 is heard.
        startSound();
      }
      changed = false;
      break;
    }
    case QB_P_SHOW_BADGE:
      // A buffered player shows no badge.
      if ((flags_ & QB_PLAYER_ALWAYS_BUFFER) != 0) return QBEvalStatus::kOk;
      if (!flag(QB_PLAYER_SHOW_BADGE, changed)) return QBEvalStatus::kError;
      break;
    case QB_P_SHOW_CONTROLLER: {
      if (!flag(QB_PLAYER_SHOW_CONTROLLER, changed)) return QBEvalStatus::kError;
      if (changed && isMovieOpen() && (flags_ & QB_FLAG_LOCK_LOC) == 0) {
        QBRectangle grown = rect_;
        const bool on = (flags_ & QB_PLAYER_SHOW_CONTROLLER) != 0;
        // A movie without a picture consists of its bar, so its height is the bar's whether the
        // flag went on or off.
        if (formatted_height_ == 0) {
          grown.height = QB_PLAYER_CONTROLLER_HEIGHT;
        } else if (on) {
          // Added in 32 bits and limited, since a 16-bit sum could wrap to a tiny height.
          grown.height = static_cast<uint16_t>(std::min<uint32_t>(uint32_t{grown.height} + QB_PLAYER_CONTROLLER_HEIGHT, UINT16_MAX));
        } else {
          grown.height = grown.height > QB_PLAYER_CONTROLLER_HEIGHT ? grown.height - QB_PLAYER_CONTROLLER_HEIGHT : 0;
        }
        // Redraws the old rectangle before it is replaced; the redraw at the end covers the new
        // one.
        redraw(rect_, true);
        setRect(grown);
      }
      break;
    }
    case QB_P_START_TIME:
    case QB_P_END_TIME:
      if (setStartOrEnd(property, value) == QBEvalStatus::kError) return QBEvalStatus::kError;
      break;
    case QB_P_PLAY_SELECTION:
      if (!flag(QB_PLAYER_PLAY_SELECTION, changed)) return QBEvalStatus::kError;
      break;
    case QB_P_SHOW_SELECTION:
      if (!flag(QB_PLAYER_SHOW_SELECTION, changed)) return QBEvalStatus::kError;
      break;
    case QB_P_PAUSED: {
      const QBString text = value_text(value);
      // "true" in either case pauses, and other text starts the play, opening the movie first if
      // needed.
      if (util_equal_nocase(text, "true"_qb)) {
        setPause(true);
      } else {
        play();
      }
      changed = false;
      break;
    }
    case QB_P_MOVIE_CONTROLLER_ID: {
      int32_t id = 0;
      if (!value.getInt32(id, 0, 0, kBadNumber)) return QBEvalStatus::kError;
      // A valid number closes the present movie, 0 included; a number other than 0 also leaves a
      // message in the result.
      closeMovie();
      // No movie controller of the system's exists to take a movie from.
      if (id != 0 && QBresult != nullptr) QBresult->setString("could not create movie reference"_qb);
      break;
    }
    case QB_P_ENABLED_TRACKS:
      if (setEnabledTracks(value_text(value)) == QBEvalStatus::kError) return QBEvalStatus::kError;
      break;
    case QB_P_VISIBLE:
    case QB_P_INVISIBLE: {
      const QBEvalStatus status = QBControl::setProperty(part, property, value, name, index, effective);
      // The flag is read after the base class has set it, so both properties are handled alike: a
      // player that ends up hidden closes its movie.
      if (status == QBEvalStatus::kOk && (flags_ & QB_FLAG_VISIBLE) == 0) closeMovie();
      return status;
    }
    case QB_P_SHOW_BORDER:
    case QB_P_BORDER_WIDTH: {
      const QBEvalStatus status = QBControl::setProperty(part, property, value, name, index, effective);
      if (status == QBEvalStatus::kOk && isMovieOpen()) fitRect();
      // The border changes movieArea() even when a locked location keeps fitRect() from touching
      // the rectangle, so the picture is dropped here in either case.
      freeFrame();
      return status;
    }
    default: return QBControl::setProperty(part, property, value, name, index, effective);
  }
  if (changed && isMovieOpen() && isOpen() && isVisible()) redraw(rect_, true);
  return QBEvalStatus::kOk;
}
