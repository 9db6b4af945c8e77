// Date and time texts: the general reader and the one-form readers of convert's
// source forms; a moment that reads is written in every form, and the internet date
// and the seconds the engine writes read back as the same moment.
#include <string>

#include "core/values/date.h"
#include "core/values/execpoint.h"
#include "fuzz_support.h"

namespace {

constexpr int32_t kForms[] = {QB_DATE_SECONDS,    QB_DATE_ITEMS,       QB_DATE_SHORT_TIME,
                              QB_DATE_LONG_TIME,  QB_DATE_SHORT_DATE,  QB_DATE_ABBREVIATED_DATE,
                              QB_DATE_LONG_DATE,  QB_DATE_INTERNET_DATE};
constexpr int kFormCount = sizeof kForms / sizeof kForms[0];

bool reads_back(const QBExecPoint& settings, const QBExecPoint& written, int64_t moment) {
  int64_t again;
  return QBDate::toMoment(settings, written.getString(), again) && again == moment;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_begin_input();
  if (size == 0) return 0;
  // The first byte picks the settings and the source forms.
  const uint8_t choice = data[0];
  const std::string input = fuzz_text(data + 1, size - 1);
  const QBString text = fuzz_string(input);
  QBExecPoint settings;
  settings.centuryCutoff = static_cast<uint16_t>(choice & 0x3F);
  const int32_t from = kForms[(choice >> 3) % kFormCount];
  settings.useSystemDate = (choice & 0x80) != 0;

  int64_t moment;
  if (QBDate::toMoment(settings, text, moment)) {
    for (int32_t form : kForms) {
      QBExecPoint written;
      written.settingsFrom(settings);
      if (!QBDate::format(written, form, moment)) continue;
      // The seconds 0 are no date (a zero reads as a text), so the epoch itself, which
      // a number just above or below 0 rounds to, does not read back as seconds.
      if (form == QB_DATE_INTERNET_DATE || (form == QB_DATE_SECONDS && moment != 0)) {
        fuzz_check(reads_back(settings, written, moment), "a written date does not read back");
      }
    }
  }
  QBExecPoint value;
  value.settingsFrom(settings);
  if (value.copyString(text.sptr, text.length)) {
    QBDate::convert(value, from, (choice & 1) != 0 ? QB_DATE_SHORT_TIME : 0, QB_DATE_LONG_DATE,
                    QB_DATE_LONG_TIME);
  }
  return 0;
}
