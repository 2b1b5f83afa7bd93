#pragma once
// Unicode character data that the programs look up: general categories, the
// Alphabetic property and lower-casing. The tables are generated at build time
// from ICU (generate_unicode_tables.cpp), so the programs carry them and need
// no ICU at run time; unit_unicode compares every code point with ICU.
#include <cstdint>
#include <string>
#include <string_view>

namespace base {

// The general category, numbered as ICU numbers them (UCharCategory).
enum class GeneralCategory : std::uint8_t {
  Unassigned,            // Cn
  UppercaseLetter,       // Lu
  LowercaseLetter,       // Ll
  TitlecaseLetter,       // Lt
  ModifierLetter,        // Lm
  OtherLetter,           // Lo
  NonSpacingMark,        // Mn
  EnclosingMark,         // Me
  SpacingMark,           // Mc
  DecimalNumber,         // Nd
  LetterNumber,          // Nl
  OtherNumber,           // No
  SpaceSeparator,        // Zs
  LineSeparator,         // Zl
  ParagraphSeparator,    // Zp
  Control,               // Cc
  Format,                // Cf
  PrivateUse,            // Co
  Surrogate,             // Cs
  DashPunctuation,       // Pd
  OpenPunctuation,       // Ps
  ClosePunctuation,      // Pe
  ConnectorPunctuation,  // Pc
  OtherPunctuation,      // Po
  MathSymbol,            // Sm
  CurrencySymbol,        // Sc
  ModifierSymbol,        // Sk
  OtherSymbol,           // So
  InitialPunctuation,    // Pi
  FinalPunctuation,      // Pf
};

// A value above U+10FFFF is Unassigned.
GeneralCategory general_category(char32_t cp);

// The Alphabetic property.
bool is_alphabetic(char32_t cp);

// The Cased and Case_Ignorable properties (the context of a final sigma).
bool is_cased(char32_t cp);
bool is_case_ignorable(char32_t cp);

// The Unicode version of the tables.
std::string_view unicode_version();

// Full Unicode lower-casing without language rules: one-to-many mappings
// (U+0130 → "i̇"), and a capital sigma at the end of a word (preceded by a
// cased letter, not followed by one, case-ignorable characters skipped)
// becomes the final small sigma U+03C2. Bytes that are not UTF-8 become
// U+FFFD, one for each maximal invalid sequence.
std::string unicode_lower(std::string_view text);

}  // namespace base
