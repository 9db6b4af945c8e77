/*
 * Parses and runs the statement that plays, steps, pauses or stops audio clips, video clips and
 * players. The leading words set flags in a fixed order, then come the clip expression and the
 * clauses, which differ for sound and for movies. On a run the result is cleared first and a sound
 * that plays is stopped; the clip text then goes to the sound path or the movie path. The movie
 * path acts on a player it finds, and otherwise prepares a movie file and makes a player for it.
 * Many failures to play are told as a text in the result while the statement itself ends normally;
 * operands that cannot be evaluated are execution errors.
 */
#include "commands/events/play.h"

#include "commands/events/userinput.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/globals.h"
#include "core/script/keywords.h"
#include "core/script/propertyids.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "core/values/variable.h"
#include "objects/base/globals.h"
#include "objects/base/object.h"
#include "objects/stack/clip.h"
#include "objects/stack/globals.h"
#include "objects/stack/sound_services.h"
#include "objects/stack/stack.h"
#include "core/script/url.h"
#include "core/base/qbstring.h"
#include "platform/files.h"
#include "platform/host.h"
#include "platform/stream.h"
#include "core/stackfile/iohelpers.h"
#include "core/values/numbers.h"
#include "objects/control/control.h"
#include "objects/stack/card.h"
#include "objects/stack/player_services.h"

namespace {

// Codes of the play table.
enum PlayWord : uint16_t {
  // These are compared with the code of the row that a lookup in QB_TABLE_PLAY gives, so the enum
  // and that table have to change together.
  kAudioClip = 1,
  kBack = 2,
  kForward = 3,
  kLooping = 4,
  kOptions = 5,
  kPause = 6,
  kPlayer = 7,
  kResume = 8,
  kStep = 9,
  kStop = 10,
  kTempo = 11,
  kVideoClip = 12,
};

constexpr uint16_t kAt = 3;            // "at" of the main table
constexpr uint16_t kUrlWord = 29;      // "url" of the main table
constexpr uint16_t kBackground = 42;
constexpr uint16_t kCard = 43;

constexpr QBString kNotPlaying = "videoClip is not playing"_qb;
constexpr QBString kNoVideoData = "no data in videoClip"_qb;
constexpr QBString kNoMovies = "no movie support"_qb;
constexpr QBString kNoPlayer = "could not create movie window"_qb;
constexpr QBString kCantOpenTemp = "error opening temp file"_qb;
constexpr QBString kCantWriteTemp = "error writing videoClip"_qb;
// A text this long or longer is the movie's data itself, never a file or URL.
constexpr uint32_t kMaxMoviePath = 260;
constexpr QBString kNoSound = "no sound support"_qb;
constexpr QBString kNoData = "no data in audioClip"_qb;
constexpr QBString kUnreadable = "error reading audioClip"_qb;
// Lookup codes of the stack's clips: by id, and by number or name.
constexpr uint16_t kById = 26;
constexpr uint16_t kByText = 27;

// The next word when it is a row of the play table; otherwise nothing is taken.
const QBKeyword* next_play_word(QBScriptPoint& sp) {
  // A word that is no row of the table is put back, so the caller can go on to try other tables or
  // an expression at the same place.
  QBTokenClass cls;
  if (sp.next(cls) != QBScanResult::kOk) return nullptr;
  const QBKeyword* row = nullptr;
  if (cls == QB_TOKEN_IDENTIFIER && sp.lookup(QB_TABLE_PLAY, row) == QBScanResult::kOk) return row;
  sp.backup();
  return nullptr;
}

// Takes the play word `code` when it comes next.
bool take_play_word(QBScriptPoint& sp, uint16_t code) {
  // On null the word has been put back already, so only a row with another code needs a backup
  // here. With "stop" next, a call for kPause reads code 10, puts it back and gives false, and a
  // later call for kStop finds it.
  const QBKeyword* row = next_play_word(sp);
  if (row == nullptr) return false;
  if (row->code == code) return true;
  sp.backup();
  return false;
}

// True also when there is no result variable to set; false only when storing the text fails, which
// many callers turn into QBExecStatus::kError.
bool set_result(const QBString& text) { return QBresult == nullptr || QBresult->setString(text); }

// A new temporary file of the movie's data, created new and readable by its owner
// only: its path, or null with the result text in `why`.
char* write_movie(const QBString& data, const char*& why) {
  // Set before the first attempt, so both early returns carry the opening error. It points at
  // constant text, which the caller must not free; the path returned is the caller's to free.
  why = kCantOpenTemp.sptr;
  QBOwnedText path(os_temp_name());
  if (path == nullptr) return nullptr;
  QBStream* stream = os_open_file(path.get(), "wxpb", false, false, 0);
  if (stream == nullptr) return nullptr;
  QBIOStatus status = io_write(data.sptr, 1, data.length, stream);
  // Closing can fail as well, and that counts as a failed write. The stream is closed before the
  // file is deleted below.
  if (os_close_file(stream) != QBIOStatus::kNormal) status = QBIOStatus::kError;
  if (status != QBIOStatus::kNormal) {
    os_delete_file(path.get());
    why = kCantWriteTemp.sptr;
    return nullptr;
  }
  return path.release();
}

}  // namespace

// Each word is tried once, in this order, and a word that is absent takes nothing from the script.
// That is why "step" and "stop" are looked for before the kind of clip.
void QBPlay::parseLeadingWords(QBScriptPoint& sp, bool& done) {
  done = false;
  if (take_play_word(sp, kStep)) {
    videoclip_ = true;
    if (take_play_word(sp, kBack)) {
      step_back_ = true;
    } else {
      // "forward" may be left out: a bare "step" goes forward, so the outcome of this call does
      // not matter.
      take_play_word(sp, kForward);
      step_forward_ = true;
    }
  }
  if (take_play_word(sp, kPause)) pause_ = true;
  // "resume" needs no flag of its own: with pause_ clear, actOn gets as far as playing the player.
  if (take_play_word(sp, kResume)) pause_ = false;
  if (take_play_word(sp, kStop)) {
    stop_ = true;
    // Only a look ahead: the word is put back so that the calls further down can take it as the
    // kind of clip.
    const QBKeyword* row = next_play_word(sp);
    if (row != nullptr) sp.backup();
    if (row == nullptr || (row->code != kVideoClip && row->code != kPlayer)) {
      // "play stop": the audio clip that plays stops, and that is all.
      audioclip_ = true;
      done = true;
      return;
    }
  }
  if (take_play_word(sp, kAudioClip)) {
    audioclip_ = true;
  } else if (take_play_word(sp, kVideoClip)) {
    videoclip_ = true;
  }
  // "background" or "card" narrows the search for a player in playVideo to that kind of owner.
  if (sp.skip(QB_TABLE_MAIN, QB_KT_CHUNK, kBackground) == QBScanResult::kOk) {
    owner_type_ = QB_TYPE_BACKGROUND;
  } else if (sp.skip(QB_TABLE_MAIN, QB_KT_CHUNK, kCard) == QBScanResult::kOk) {
    owner_type_ = QB_TYPE_CARD;
  }
  if (take_play_word(sp, kPlayer)) player_ = true;
  by_id_ = sp.skip(QB_TABLE_MAIN, QB_KT_PROPERTY, QB_P_ID) == QBScanResult::kOk;
}

QBParseResult QBPlay::parse(QBScriptPoint& sp) {
  initPoint(sp);
  bool done = false;
  parseLeadingWords(sp, done);
  if (done) return QBParseResult::kOk;
  // With no kind named, as in a plain play "x", the clip is a sound.
  if (!audioclip_ && !videoclip_ && !player_) audioclip_ = true;
  sp.skip(QB_TABLE_MAIN, QB_KT_CHUNK, kUrlWord);
  // A failed expression may have moved sp, so the place is kept for the forms that need no clip.
  // Errors are held back meanwhile, because a missing clip is no mistake after "step" or "stop".
  QBScriptPoint saved(sp);
  bool parsed;
  {
    QBErrorSuppressor quiet;
    parsed = sp.parseExpression(false, true, clip_) != QBScanResult::kError;
  }
  if (!parsed) {
    // A null clip_ is what exec reads as an action on the newest open movie, so nothing half
    // parsed may stay here.
    clip_.reset();
    if (step_forward_ || step_back_ || stop_) {
      sp.restore(saved);
      return QBParseResult::kOk;
    }
    QBparseerrors.addParse(QB_PE_PLAY_CLIP, sp);
    return QBParseResult::kFailed;
  }
  return parseClauses(sp);
}

// The clauses are expected in this order: the stack, "looping", then "at" and "options" for
// movies, or the tempo and a further expression for sounds.
QBParseResult QBPlay::parseClauses(QBScriptPoint& sp) {
  if (sp.skip(QB_TABLE_MAIN, QB_KT_OF) == QBScanResult::kOk) {
    stack_.reset(new QBChunk(false));
    if (stack_ == nullptr || stack_->parse(sp, false) == QBParseResult::kFailed) {
      QBparseerrors.addParse(QB_PE_PLAY_STACK, sp);
      return QBParseResult::kFailed;
    }
  }
  looping_ = take_play_word(sp, kLooping);
  if (videoclip_ || player_) {
    if (sp.skip(QB_TABLE_MAIN, QB_KT_PREPOSITION, kAt) == QBScanResult::kOk &&
        sp.parseExpression(false, true, location_) == QBScanResult::kError) {
      QBparseerrors.addParse(QB_PE_PLAY_LOCATION, sp);
      return QBParseResult::kFailed;
    }
    if (take_play_word(sp, kOptions) && sp.parseExpression(false, true, options_) == QBScanResult::kError) {
      QBparseerrors.addParse(QB_PE_PLAY_OPTIONS, sp);
      return QBParseResult::kFailed;
    }
    return QBParseResult::kOk;
  }
  // The tempo and the expression after it are parsed and dropped, so a script may hold them but
  // they do not change what is played.
  std::unique_ptr<QBExpression> unused;
  if (take_play_word(sp, kTempo) && sp.parseExpression(false, false, unused) == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_PLAY_TEMPO, sp);
    return QBParseResult::kFailed;
  }
  QBScriptPoint saved(sp);
  bool parsed;
  {
    QBErrorSuppressor quiet;
    parsed = sp.parseExpression(false, true, unused) != QBScanResult::kError;
  }
  // The last expression is optional: when none can be parsed, the script goes on from where it
  // stood before the attempt.
  if (!parsed) sp.restore(saved);
  return QBParseResult::kOk;
}

QBExecStatus QBPlay::exec(QBExecPoint& ep) {
  // Cleared before anything is tried, so that a text left by an earlier statement is not read as
  // the outcome of this one.
  if (!set_result(QBString())) {
    QBexecerrors.addExec(QB_EE_PLAY_CLIP, line_, column_);
    return QBExecStatus::kError;
  }
  // Stopping comes before the test for a clip, since "play stop" has none and ends just below, and
  // before a new sound starts.
  if (audioclip_ && QBsoundservices != nullptr) QBsoundservices->stop();
  if (clip_ == nullptr) {
    // A stop, pause, step or resume of the newest movie open.
    if (videoclip_ && QBplayerservices != nullptr) {
      QBControl* player = QBplayerservices->newestOpen();
      if (player != nullptr) actOn(player);
    }
    return QBExecStatus::kNormal;
  }
  // The stack is null when there is no default stack or the object is of another class; playAudio
  // and playVideo test for that before they search it.
  QBStack* stack = dynamic_cast<QBStack*>(QBdefaultstack);
  if (stack_ != nullptr) {
    QBObject* object = nullptr;
    uint32_t part = 0;
    QBTextTermsGuard guard(*stack_);
    if (!stack_->resolveObject(ep, object, part, true) || object == nullptr || object->getStack() == nullptr) {
      QBexecerrors.addExec(QB_EE_PLAY_CLIP, line_, column_);
      return QBExecStatus::kError;
    }
    stack = dynamic_cast<QBStack*>(object->getStack());
  }
  QBExecPoint clip;
  if (!input_eval_text(*clip_, ep, clip)) {
    QBexecerrors.addExec(QB_EE_PLAY_CLIP, line_, column_);
    return QBExecStatus::kError;
  }
  if (videoclip_ || player_) return playVideo(ep, stack, clip);
  if (QBsoundservices == nullptr) {
    if (!set_result(kNoSound)) {
      QBexecerrors.addExec(QB_EE_PLAY_CLIP, line_, column_);
      return QBExecStatus::kError;
    }
    return QBExecStatus::kNormal;
  }
  // The name is a view of the text held by clip, so both arguments refer to the same value.
  return playAudio(clip, stack, clip.getString());
}

QBExecStatus QBPlay::playAudio(QBExecPoint& ep, QBStack* stack, const QBString& name) {
  // The text may give way to the URL's data below.
  QBOwnedText path(util_clone_text(name));
  if (path == nullptr) {
    QBexecerrors.addExec(QB_EE_PLAY_CLIP, line_, column_);
    return QBExecStatus::kError;
  }
  // A clip of the stack is preferred; only when it has none is the text tried as a file and then
  // as a URL.
  QBClip* clip = stack != nullptr ? stack->getClip(by_id_ ? kById : kByText, QB_TYPE_AUDIOCLIP, name) : nullptr;
  if (clip == nullptr) {
    // A sound file, else the data of the text taken as a URL, as a clip of its own.
    char* bytes = nullptr;
    uint32_t length = 0;
    // A file that exists but cannot be read also ends in the else branch, where its path is tried
    // as a URL.
    if (os_exists(path.get(), true) && os_read_url_file(path.get(), bytes, length) == QBUrlFileStatus::kOk) {
      QBOwnedText held(bytes);
      clip = QBsoundservices->importClip(path.get(), reinterpret_cast<const uint8_t*>(held.get()), length, true);
    } else {
      // The fetch replaces the URL in ep with the data. As name is a view of the old text, only
      // the copy in path serves for the error below.
      util_get_url(ep);
      if (ep.length == 0) return set_result(kNoData) ? QBExecStatus::kNormal : QBExecStatus::kError;
      clip = QBsoundservices->importClip(path.get(), reinterpret_cast<const uint8_t*>(ep.text), ep.length, true);
    }
    if (clip == nullptr) {
      set_result(kUnreadable);
      QBexecerrors.add(QB_EE_PLAY_CLIP, line_, column_, QBString::fromCString(path.get()));
      return QBExecStatus::kError;
    }
  }
  if (!QBsoundservices->play(clip, looping_)) {
    set_result(kUnreadable);
    QBexecerrors.add(QB_EE_PLAY_CLIP, line_, column_, QBString::fromCString(path.get()));
    return QBExecStatus::kError;
  }
  return QBExecStatus::kNormal;
}

// The order of the tests decides when several flags are set: a step wins over a pause, a pause
// over a stop, and playing comes last.
void QBPlay::actOn(QBControl* player) {
  if (step_forward_ || step_back_) {
    QBplayerservices->step(player, step_forward_);
  } else if (pause_) {
    QBplayerservices->setPause(player, true);
  } else if (stop_) {
    // A player made for a clip is closed by a stop, while another player is only paused and so
    // stays open.
    if (QBplayerservices->isClipPlayer(player)) {
      QBplayerservices->close(player);
    } else {
      QBplayerservices->setPause(player, true);
    }
  } else if (!prepare_ && !QBplayerservices->play(player)) {
    // A player that will not start is closed rather than left open; with prepare_ set, no start is
    // tried.
    QBplayerservices->close(player);
  }
}

QBExecStatus QBPlay::playVideo(QBExecPoint& ep, QBStack* stack, QBExecPoint& clip) {
  const QBString name = clip.getString();
  QBControl* player = nullptr;
  if (QBplayerservices != nullptr) {
    // "player" looks for a player on the current card of the stack, while a video clip is looked
    // for among the players already open.
    if (player_) {
      QBCard* card = stack != nullptr ? stack->getCurrentCard() : nullptr;
      player = card != nullptr ? card->findChild(by_id_ ? QB_FIND_ID : QB_FIND_EXPRESSION, name, QB_TYPE_PLAYER,
                                                 owner_type_)
                               : nullptr;
    } else {
      player = QBplayerservices->findOpen(name, by_id_);
    }
  }
  if (player != nullptr) {
    // A hidden player is shown before it is acted on, unless it is only being prepared.
    if (!prepare_ && !player->isVisible()) {
      player->setFlag(true, QB_FLAG_VISIBLE);
      player->redraw(player->getRect(), true);
    }
    actOn(player);
    return QBExecStatus::kNormal;
  }
  // These actions need a player that exists. A "resume" is not among them, so with no player found
  // it goes on and starts the clip anew.
  if (pause_ || stop_ || step_forward_ || step_back_) {
    return set_result(kNotPlaying) ? QBExecStatus::kNormal : QBExecStatus::kError;
  }
  if (QBplayerservices == nullptr) return set_result(kNoMovies) ? QBExecStatus::kNormal : QBExecStatus::kError;
  QBClipPlayerRequest request;
  QBClip* source = stack != nullptr ? stack->getClip(by_id_ ? kById : kByText, QB_TYPE_VIDEOCLIP, name) : nullptr;
  if (source == nullptr && stack != nullptr) {
    source = dynamic_cast<QBClip*>(stack->getObjectByName(QB_TYPE_VIDEOCLIP, name));
  }
  QBOwnedText path;
  QBOwnedText title;
  if (source != nullptr) {
    // The clip's movie, from a file of its own that goes with the player.
    path.reset(QBplayerservices->clipFile(source, request.scale, request.dontRefresh));
    if (path == nullptr) return set_result(kNoVideoData) ? QBExecStatus::kNormal : QBExecStatus::kError;
    title.reset(util_clone_cstring(source->getName() != nullptr ? source->getName() : ""));
    // From here the file has to be deleted on each way out that makes no player.
    request.ownsFile = true;
  } else {
    QBplayerservices->templateClip(request.scale, request.dontRefresh);
    // Text too short to be movie data serves as the title and as the path to test: 259 characters
    // are tried as a file, 260 are taken as data and get an empty title.
    title.reset(util_clone_text(name.length < kMaxMoviePath ? name : QBString()));
    if (title == nullptr) {
      QBexecerrors.addExec(QB_EE_PLAY_CLIP, line_, column_);
      return QBExecStatus::kError;
    }
    if (name.length < kMaxMoviePath && os_exists(title.get(), true)) {
      // This is the file the script named and no temporary copy, so ownsFile is not set here.
      path.reset(util_clone_cstring(title.get()));
    } else {
      // The movie's data: a URL's for a short text, the text itself for a long one.
      if (name.length < kMaxMoviePath) {
        // The fetch overwrites the text that name looks at, so name must not be read after this;
        // the title was copied before.
        util_get_url(clip);
        if (clip.length == 0) return set_result(kNoVideoData) ? QBExecStatus::kNormal : QBExecStatus::kError;
      }
      const char* why = nullptr;
      path.reset(write_movie(clip.getString(), why));
      if (path == nullptr) return set_result(QBString::fromCString(why)) ? QBExecStatus::kNormal : QBExecStatus::kError;
      request.ownsFile = true;
    }
  }
  // Either copy may have failed after the movie's file was made. The guard in makePlayer is not in
  // place yet, so an owned file is deleted here.
  if (path == nullptr || title == nullptr) {
    if (path != nullptr && request.ownsFile) os_delete_file(path.get());
    QBexecerrors.addExec(QB_EE_PLAY_CLIP, line_, column_);
    return QBExecStatus::kError;
  }
  // The request only borrows both texts, which are freed when this method returns, so it must not
  // be used after that.
  request.name = title.get();
  request.path = path.get();
  return makePlayer(ep, stack, request);
}

QBExecStatus QBPlay::makePlayer(QBExecPoint& ep, QBStack* stack, QBClipPlayerRequest& request) {
  // A file the player was to own goes on every way out that makes no player.
  struct FileGuard {
    // Held by reference, so the path and the ownership are read at the moment of leaving.
    const QBClipPlayerRequest& request;
    bool kept = false;
    ~FileGuard() {
      if (!kept && request.ownsFile) os_delete_file(request.path);
    }
  } guard{request};
  QBCard* card = stack != nullptr ? stack->getCurrentCard() : nullptr;
  if (card != nullptr) {
    const QBRectangle& rect = card->getRect();
    // Without "at" the movie goes to the middle of the card: a card of 640 by 480 gives 320,240.
    request.at = QBPoint{static_cast<int16_t>(rect.width / 2), static_cast<int16_t>(rect.height / 2)};
  }
  if (location_ != nullptr) {
    QBExecPoint where;
    if (!input_eval_text(*location_, ep, where)) {
      QBexecerrors.addExec(QB_EE_PLAY_LOCATION, line_, column_);
      return QBExecStatus::kError;
    }
    if (!util_parse_point(where.getString(), request.at.x, request.at.y)) {
      QBexecerrors.add(QB_EE_PLAY_LOCATION, line_, column_, where.getString());
      return QBExecStatus::kError;
    }
  }
  if (options_ != nullptr) {
    // The engine's movies take no options.
    QBExecPoint options;
    // The value is not used, but an expression that fails still ends the statement with an error.
    if (!input_eval_text(*options_, ep, options)) {
      QBexecerrors.addExec(QB_EE_PLAY_OPTIONS, line_, column_);
      return QBExecStatus::kError;
    }
  }
  request.looping = looping_;
  request.hidden = prepare_;
  QBControl* player = QBplayerservices->makeClipPlayer(stack, request);
  if (player == nullptr) return set_result(kNoPlayer) ? QBExecStatus::kNormal : QBExecStatus::kError;
  // The guard lets go before the start is tried, so a failed start leaves the file alone here and
  // only discards the player.
  guard.kept = true;
  const bool started = prepare_ ? QBplayerservices->prepare(player) : QBplayerservices->play(player);
  if (!started) QBplayerservices->discard(player);
  return QBExecStatus::kNormal;
}
