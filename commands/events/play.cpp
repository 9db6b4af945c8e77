#include "commands/events/play.h"

#include "commands/events/userinput.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/globals.h"
#include "core/script/keywords.h"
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

namespace {

// Codes of the play table.
enum PlayWord : uint16_t {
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
constexpr uint16_t kIdProperty = 156;  // "id" of the main table
constexpr uint16_t kUrlWord = 29;      // "url" of the main table
constexpr uint16_t kBackground = 42;
constexpr uint16_t kCard = 43;

constexpr QBString kNotPlaying = "videoClip is not playing"_qb;
constexpr QBString kNoSound = "no sound support"_qb;
constexpr QBString kNoData = "no data in audioClip"_qb;
constexpr QBString kUnreadable = "error reading audioClip"_qb;
// Lookup codes of the stack's clips: by id, and by number or name.
constexpr uint16_t kById = 26;
constexpr uint16_t kByText = 27;

// The next word when it is a row of the play table; otherwise nothing is taken.
const QBKeyword* next_play_word(QBScriptPoint& sp) {
  QBTokenClass cls;
  if (sp.next(cls) != QB_SCAN_OK) return nullptr;
  const QBKeyword* row = nullptr;
  if (cls == QB_TOKEN_IDENTIFIER && sp.lookup(QB_TABLE_PLAY, row) == QB_SCAN_OK) return row;
  sp.backup();
  return nullptr;
}

// Takes the play word `code` when it comes next.
bool take_play_word(QBScriptPoint& sp, uint16_t code) {
  const QBKeyword* row = next_play_word(sp);
  if (row == nullptr) return false;
  if (row->code == code) return true;
  sp.backup();
  return false;
}

bool set_result(const QBString& text) { return QBresult == nullptr || QBresult->setString(text); }

}  // namespace

void QBPlay::parseLeadingWords(QBScriptPoint& sp, bool& done) {
  done = false;
  if (take_play_word(sp, kStep)) {
    videoclip_ = true;
    if (take_play_word(sp, kBack)) {
      step_back_ = true;
    } else {
      take_play_word(sp, kForward);
      step_forward_ = true;
    }
  }
  if (take_play_word(sp, kPause)) pause_ = true;
  if (take_play_word(sp, kResume)) pause_ = false;
  if (take_play_word(sp, kStop)) {
    stop_ = true;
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
  if (sp.skip(QB_TABLE_MAIN, QB_KT_CHUNK, kBackground) != QB_SCAN_OK) sp.skip(QB_TABLE_MAIN, QB_KT_CHUNK, kCard);
  if (take_play_word(sp, kPlayer)) player_ = true;
  by_id_ = sp.skip(QB_TABLE_MAIN, QB_KT_PROPERTY, kIdProperty) == QB_SCAN_OK;
}

QBParseResult QBPlay::parse(QBScriptPoint& sp) {
  initPoint(sp);
  bool done = false;
  parseLeadingWords(sp, done);
  if (done) return QBParseResult::kOk;
  if (!audioclip_ && !videoclip_ && !player_) audioclip_ = true;
  sp.skip(QB_TABLE_MAIN, QB_KT_CHUNK, kUrlWord);
  QBScriptPoint saved(sp);
  bool parsed;
  {
    QBErrorSuppressor quiet;
    parsed = sp.parseExpression(false, true, clip_) != 0;
  }
  if (!parsed) {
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

QBParseResult QBPlay::parseClauses(QBScriptPoint& sp) {
  if (sp.skip(QB_TABLE_MAIN, QB_KT_OF) == QB_SCAN_OK) {
    stack_.reset(new QBChunk(false));
    if (stack_ == nullptr || stack_->parse(sp, false) == QBParseResult::kFailed) {
      QBparseerrors.addParse(QB_PE_PLAY_STACK, sp);
      return QBParseResult::kFailed;
    }
  }
  looping_ = take_play_word(sp, kLooping);
  std::unique_ptr<QBExpression> unused;
  if (videoclip_ || player_) {
    if (sp.skip(QB_TABLE_MAIN, QB_KT_PREPOSITION, kAt) == QB_SCAN_OK && sp.parseExpression(false, true, unused) == 0) {
      QBparseerrors.addParse(QB_PE_PLAY_LOCATION, sp);
      return QBParseResult::kFailed;
    }
    if (take_play_word(sp, kOptions) && sp.parseExpression(false, true, unused) == 0) {
      QBparseerrors.addParse(QB_PE_PLAY_OPTIONS, sp);
      return QBParseResult::kFailed;
    }
    return QBParseResult::kOk;
  }
  if (take_play_word(sp, kTempo) && sp.parseExpression(false, false, unused) == 0) {
    QBparseerrors.addParse(QB_PE_PLAY_TEMPO, sp);
    return QBParseResult::kFailed;
  }
  QBScriptPoint saved(sp);
  bool parsed;
  {
    QBErrorSuppressor quiet;
    parsed = sp.parseExpression(false, true, unused) != 0;
  }
  if (!parsed) sp.restore(saved);
  return QBParseResult::kOk;
}

QBExecStatus QBPlay::exec(QBExecPoint& ep) {
  if (!set_result(QBString())) {
    QBexecerrors.addExec(QB_EE_PLAY_CLIP, line_, column_);
    return QBExecStatus::kError;
  }
  if (audioclip_ && QBsoundservices != nullptr) QBsoundservices->stop();
  // Without players no video clip plays, so a stop, pause or step of "the" video
  // clip has nothing to act on.
  if (clip_ == nullptr) return QBExecStatus::kNormal;
  QBStack* stack = dynamic_cast<QBStack*>(QBdefaultstack);
  if (stack_ != nullptr) {
    QBObject* object = nullptr;
    uint32_t part = 0;
    QBTextTermsGuard guard(*stack_);
    if (stack_->resolveObject(ep, object, part, true) == 0 || object == nullptr || object->getStack() == nullptr) {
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
  if (videoclip_ || player_) {
    // No player exists to be found, paused, stepped or stopped.
    if (pause_ || stop_ || step_forward_ || step_back_) {
      if (!set_result(kNotPlaying)) {
        QBexecerrors.addExec(QB_EE_PLAY_CLIP, line_, column_);
        return QBExecStatus::kError;
      }
      return QBExecStatus::kNormal;
    }
    QBexecerrors.add(QB_EE_PLAY_CLIP, line_, column_, clip.getString());
    return QBExecStatus::kError;
  }
  if (QBsoundservices == nullptr) {
    if (!set_result(kNoSound)) {
      QBexecerrors.addExec(QB_EE_PLAY_CLIP, line_, column_);
      return QBExecStatus::kError;
    }
    return QBExecStatus::kNormal;
  }
  return playAudio(clip, stack, clip.getString());
}

QBExecStatus QBPlay::playAudio(QBExecPoint& ep, QBStack* stack, const QBString& name) {
  // The text may give way to the URL's data below.
  QBOwnedText path(util_clone_text(name));
  if (path == nullptr) {
    QBexecerrors.addExec(QB_EE_PLAY_CLIP, line_, column_);
    return QBExecStatus::kError;
  }
  QBClip* clip = stack != nullptr ? stack->getClip(by_id_ ? kById : kByText, QB_TYPE_AUDIOCLIP, name) : nullptr;
  if (clip == nullptr) {
    // A sound file, else the data of the text taken as a URL, as a clip of its own.
    char* bytes = nullptr;
    uint32_t length = 0;
    if (os_exists(path.get(), true) && os_read_url_file(path.get(), bytes, length) == QB_URL_FILE_OK) {
      QBOwnedText held(bytes);
      clip = QBsoundservices->importClip(path.get(), reinterpret_cast<const uint8_t*>(held.get()), length, true);
    } else {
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
