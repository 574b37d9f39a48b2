// The error and event numbers an SCPI instrument reports in its error queue, with the texts
// the SCPI standard gives them. Negative numbers are the standard's own; 0 is "No error".
#pragma once

namespace scpi {

enum ErrorCode {
    kNoError = 0,
    kCommandError = -100,
    kInvalidCharacter = -101,
    kSyntaxError = -102,
    kInvalidSeparator = -103,
    kDataTypeError = -104,
    kParameterNotAllowed = -108,
    kMissingParameter = -109,
    kHeaderSeparatorError = -111,
    kProgramMnemonicTooLong = -112,
    kUndefinedHeader = -113,
    kNumericDataError = -120,
    kInvalidCharacterInNumber = -121,
    kSuffixError = -130,
    kInvalidSuffix = -131,
    kSuffixNotAllowed = -138,
    kCharacterDataError = -140,
    kIllegalParameterValue = -224,
    kExecutionError = -200,
    kSettingsConflict = -221,
    kDataOutOfRange = -222,
    kTooMuchData = -223,
    kHardwareError = -240,
    kHardwareMissing = -241,
    kSelfTestFailed = -330,
    kQueueOverflow = -350,
};

// The standard's text for `code` ("Undefined header"); "Error" for a number it does not name.
const char* ErrorText(int code);

// The bit of the standard event status register an error sets: command errors (-1xx) bit 5,
// execution errors (-2xx) bit 4, device errors (-3xx) bit 3, query errors (-4xx) bit 2.
int EventBitOf(int code);

}  // namespace scpi
