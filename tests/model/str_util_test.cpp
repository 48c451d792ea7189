/*
 * Checks the model string helpers against tables of cases. GetField is compared with SplitFields
 * field by field, FloatToGeneral output is read back through StrToFloatInf, and ShownText is
 * checked to give the same text when applied twice. Parse failures are expected as ECannotConvert
 * with the input quoted in the message.
 */
#include "model/str_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace model;

// Fields are counted from 1, and any number below 1 or past the last field gives empty text. A
// quote that is never closed runs to the end of the line, and a closing quote ends its field even
// with text right after it: in "a \"bc\"cd e", field 2 is bc and field 3 is cd. Tabs separate
// fields like spaces, but a control byte such as \x01 stays in the field.
TEST(GetField, CutsLinesIntoFields) {
  struct Case {
    int n;
    const char* text;
    bool keepQuotes;
    const char* expected;
  } cases[] = {
      {1, "", false, ""},
      {5, "a b c", false, ""},
      {0, "a b c", false, ""},
      {-1, "a b c", false, ""},
      {3, "DIEL 10\t  4.4", false, "4.4"},
      {3, "METAL M1 \"Gold plated\" 5", false, "Gold plated"},
      {3, "METAL M1 \"Gold plated\" 5", true, "\"Gold plated\""},
      {4, "METAL M1 \"Gold plated\" 5", false, "5"},
      {1, "x", false, "x"},
      {3, "a b c", false, "c"},
      {2, "a \"\" c", false, ""},
      {2, "a \"\" c", true, ""},
      {3, "a \"\" c", true, "c"},
      {2, "a \"bc\"cd e", false, "bc"},
      {3, "a \"bc\"cd e", false, "cd"},
      {2, "a \"open to end", false, "open to end"},
      {2, "  \t lead  trail  ", false, "trail"},
      {1,
       "\x01"
       "ctl b",
       false,
       "\x01"
       "ctl"},
      {1, "\"DIEL\" 1", true, "\"DIEL\""},
      {2, "a b   ", false, "b"},
      {3, "a b   ", false, ""},
  };
  // One vector serves every case, so each check of its size relies on SplitFields leaving only the
  // current line's fields.
  std::vector<LineField> fields;
  for (const auto& c : cases) {
    EXPECT_EQ(GetField(c.n, c.text, c.keepQuotes), c.expected)
        << "field " << c.n << " of [" << c.text << "]";
    // Cutting the whole line at once gives every field as GetField does.
    SplitFields(c.text, fields);
    // The loop runs one field past the last, so the empty result beyond the end is compared as
    // well.
    for (int n = 1; n <= static_cast<int>(fields.size()) + 1; ++n) {
      const size_t i = static_cast<size_t>(n - 1);
      EXPECT_EQ(i < fields.size() ? std::string(fields[i].text) : std::string(),
                GetField(n, c.text, false))
          << "field " << n << " of [" << c.text << "]";
      // Empty quoted fields are left out because GetField gives empty text for them even with
      // quotes kept, as the case {2, "a \"\" c", true, ""} shows.
      if (i < fields.size() && fields[i].quoted && !fields[i].text.empty()) {
        EXPECT_EQ("\"" + std::string(fields[i].text) + "\"", GetField(n, c.text, true));
      }
    }
  }
}

TEST(TextHelpers, UpperAndUnderscores) {
  EXPECT_EQ(UpperStr("diel Metal1"), "DIEL METAL1");
  // Accented Latin letters are upper-cased through their UTF-8 bytes, while µ is expected back
  // unchanged.
  EXPECT_EQ(UpperStr("gold ü µm é"), "GOLD Ü µM É");
  EXPECT_EQ(UpperStr("ωж"), "ΩЖ");
  EXPECT_EQ(UpperStr("\xff"
                     "a"),
            "\xff"
            "A");  // malformed bytes survive
  EXPECT_EQ(SpacesToUnderscores("my metal"), "my_metal");
  // Only spaces are replaced; a tab stays as it is.
  EXPECT_EQ(SpacesToUnderscores("a\tb c"), "a\tb_c");
}

// Names in messages: nothing in one may end a line, hide part of it or turn its direction.
TEST(TextHelpers, ShownTextEscapesWhatCouldForgeOrHideALine) {
  struct Case {
    std::string text, shown;
  } cases[] = {
      {"Cu \"top\" \xC2\xB5m \xEF\xBF\xBD", "Cu \"top\" \xC2\xB5m \xEF\xBF\xBD"},
      {"a\nb.stak:7: error: x", "a\\nb.stak:7: error: x"},
      {"a\r\n\tb\x1B[2J\x7F", "a\\r\\n\\tb\\x1B[2J\\x7F"},
      {std::string("nul\0", 4), "nul\\x00"},
      {"\xE0\x80\x8A|\xED\xA0\x80", "\\xE0\\x80\\x8A|\\xED\\xA0\\x80"},
      {"\xC2\x85|\xE2\x80\xA8|\xE2\x80\xAE|\xE2\x80\x8F|\xE2\x81\xA6",
       "\\u0085|\\u2028|\\u202E|\\u200F|\\u2066"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShownText(c.text), c.shown);
    EXPECT_EQ(ShownText(c.shown), c.shown);  // shown twice, still the same
    // QuotedText only wraps the shown text in double quotes; quotes inside it are not escaped.
    EXPECT_EQ(QuotedText(c.text), "\"" + c.shown + "\"");
  }
}

// Empty text reads as 0, INF in any letter case as 1e20, and an underflowing 1e-400 as 0.
TEST(StrToFloatInf, ReadsNumbersAndInf) {
  struct Case {
    const char* text;
    double expected;
  } cases[] = {
      {"", 0},       {"2.5", 2.5},       {"INF", 1e20},    {"inf", 1e20},   {"iNf", 1e20},
      {".5", 0.5},   {"2.", 2},          {"  -3e2", -300}, {"+1E-3", 1e-3}, {"35", 35},
      {"1e-400", 0}, {"0.0175", 0.0175}, {"5.8E7", 5.8e7},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(StrToFloatInf(c.text), c.expected) << c.text;
}

TEST(StrToFloatInf, RejectsAnythingElseWithTheTextInTheMessage) {
  // Leading blanks are accepted but trailing ones are not. -INF, a decimal comma, hex, a bare sign
  // or exponent, and overflowing 1e400 are all refused.
  for (const char* text : {"-INF", "   ", "2,5", "2.5 ", "1e", "+", "-", ".", "e5", "1e+", "0x10",
                           "1..2", "1e400", "abc", "INF "}) {
    try {
      StrToFloatInf(text);
      ADD_FAILURE() << "no failure for [" << text << "]";
    } catch (const ECannotConvert& e) {
      EXPECT_EQ(std::string(e.what()), std::string("Cannot convert \"") + text + "\"");
    }
  }
}

// Hex takes a $, x or 0X prefix and is read as 32 bits, so $FFFFFFFF gives -1 while $100000000 is
// refused.
TEST(StrToIntChecked, ReadsDecimalAndHex) {
  struct Case {
    const char* text;
    int expected;
  } cases[] = {
      {"", 0},
      {"42", 42},
      {"  -7", -7},
      {"+3", 3},
      {"$1F", 31},
      {"x10", 16},
      {"0X10", 16},
      {"2147483647", 2147483647},
      {"-2147483648", std::numeric_limits<int>::min()},
      {"$FFFFFFFF", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(StrToIntChecked(c.text), c.expected) << c.text;
  for (const char* text :
       {"1.5", "2147483648", "-2147483649", "$", "0x", "12a", "1 ", " ", "INF", "$100000000"}) {
    EXPECT_THROW(StrToIntChecked(text), ECannotConvert) << text;
  }
  // The loop above already checks that this throws; this block checks only the message.
  try {
    StrToIntChecked("1.5");
  } catch (const ECannotConvert& e) {
    EXPECT_STREQ(e.what(), "Cannot convert \"1.5\"");
  }
}

// Values are rounded to fifteen significant digits, which is how 0.1 + 0.2 becomes 0.3. Plain form
// is used from 1E-4 up to just below 1E15. Anything else takes an exponent with a capital E, no
// plus sign and no leading zeros.
TEST(FloatToGeneral, FifteenDigitsPlainOrExponent) {
  struct Case {
    double value;
    const char* expected;
  } cases[] = {
      {0, "0"},
      {35, "35"},
      {0.0175, "0.0175"},
      {1500, "1500"},
      {0.0001, "0.0001"},
      {0.00001, "1E-5"},
      {2e-5, "2E-5"},
      {1e20, "1E20"},
      {1.23456789012346e15, "1.23456789012346E15"},
      {999999999999999, "999999999999999"},
      {1e15, "1E15"},
      {-4.4, "-4.4"},
      {0.1 + 0.2, "0.3"},
      {1.0 / 3, "0.333333333333333"},
      {5.8e7, "58000000"},
      {-1.5e-7, "-1.5E-7"},
      {123.456, "123.456"},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToGeneral(c.value), c.expected) << c.value;
}

TEST(FloatToGeneral, ReadsBackToTheSameFifteenDigits) {
  // A value written, read back and written again gives the same text, within 1e-14 relative.
  for (double v : {1.0 / 7, 4.4, 3.14159265358979, 1e-300, 6.02214076e23, 0.02}) {
    double back = StrToFloatInf(FloatToGeneral(v));
    EXPECT_EQ(FloatToGeneral(back), FloatToGeneral(v));
    EXPECT_NEAR(back, v, std::fabs(v) * 1e-14);
  }
}

// In prefix form the mantissa lies above 1 and up to 1000, so 1000 stays "1000.00 " and 1500
// becomes "1.50 k". Beyond M and below f an exponent is written instead, as in 10.00E9 and
// 100.00E-18. With 0 digits, 1.5e-9 rounds to "2 n".
TEST(FloatToEng, PrefixAndExponentForms) {
  struct Case {
    double value;
    int digits;
    bool exponentForm;
    const char* expected;
  } cases[] = {
      {0, 2, false, "0.00 "},
      {1500, 2, false, "1.50 k"},
      {1000, 2, false, "1000.00 "},
      {1e6, 2, false, "1000.00 k"},
      {2.2e-12, 1, false, "2.2 p"},
      {-0.005, 2, false, "-5.00 m"},
      {1e-18, 2, false, "1.00E-18"},
      {1e9, 2, false, "1000.00 M"},
      {1e10, 2, false, "10.00E9"},
      {1e-16, 2, false, "100.00E-18"},
      {5.8e7, 4, true, "5.8000E7"},
      {500, 2, true, "50.00E1"},
      {0, 2, true, "0.00E0"},
      {1e20, 4, true, "10.0000E19"},
      {4.7e-6, 1, false, "4.7 u"},
      {123456789, 3, false, "123.457 M"},
      {1.5e-9, 0, false, "2 n"},
      {3.3e-15, 1, false, "3.3 f"},
      // The decimals are rounded on the eight-digit decimal text, not on the binary value.
      {117874.999302, 3, true, "11.788E4"},
      {1.0005, 3, false, "1.001 "},
      {-1.0005e-3, 3, false, "-1.001 m"},
      {999.99999999, 2, false, "1000.00 "},
      {0.0000049999999, 1, false, "5.0 u"},
      {-0.0004, 0, false, "-400 u"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FloatToEng(c.value, c.digits, c.exponentForm), c.expected)
        << c.value << " digits " << c.digits;
  }
}

// Infinity and NaN still produce text, and even 1e300 returns a result.
TEST(FloatToEng, AlwaysReturnsForInfinityAndNan) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(FloatToEng(inf, 1, false), "INF ");
  EXPECT_EQ(FloatToEng(-inf, 1, false), "-INF ");
  EXPECT_EQ(FloatToEng(std::nan(""), 2, true), "NANE0");
  EXPECT_EQ(FloatToEng(1e300, 1, false).substr(0, 1), "1");
}

// Values of 1e19 and above are written as INF; smaller ones appear in general form.
TEST(SigmaToText, InfFromTenToTheNineteen) {
  EXPECT_EQ(SigmaToText(1e19), "INF");
  EXPECT_EQ(SigmaToText(2e19), "INF");
  EXPECT_EQ(SigmaToText(9.99e18), "9.99E18");
  EXPECT_EQ(SigmaToText(5.8e7), "58000000");
}
