// Business facts: the category table, its lookup, titles and lower-casing.
#include <array>
#include <string>

#include <gtest/gtest.h>

#include "base/unicode.h"
#include "memory/business.h"
#include "memory/remember_business.h"

namespace {

using memory::business::BusinessFactRequest;

TEST(BusinessCategories, TableHoldsTheExactTexts) {
  const std::array<std::array<const char*, 7>, 5> expected{{
      {"company", "About the business", "Sobre el negocio", "What's your business called and what does it do?",
       "¿Cómo se llama tu negocio y a qué se dedica?", "Name, industry, what you sell in one line.",
       "Nombre, rubro, qué vendés en una línea."},
      {"clients", "Your clients", "Tus clientes", "Who are your clients? Tell me about the main ones.",
       "¿Quiénes son tus clientes? Contame de los principales.", "Who buys from you, recurring clients, their names.",
       "Quién te compra, clientes que se repiten, sus nombres."},
      {"offering", "Products & prices", "Productos y precios",
       "What do you sell and at what price? Products, services, packages.",
       "¿Qué vendés y a qué precio? Productos, servicios, paquetes.",
       "List what you offer with prices so quotes come out right.",
       "Lista lo que ofrecés con precios para que las cotizaciones salgan bien."},
      {"voice", "Tone & style", "Tono y estilo", "How do you like to communicate? Formal, warm, which language…",
       "¿Cómo te gusta comunicarte? Formal, cercano, en qué idioma…", "How your messages should sound to a client.",
       "Cómo tienen que sonar tus mensajes a un cliente."},
      {"decisions", "Rules & decisions", "Reglas y decisiones", "Any rules or decisions the AI should always respect?",
       "¿Hay reglas o decisiones que la IA debería respetar siempre?", "Things you never do, policies, hard limits.",
       "Cosas que nunca hacés, políticas, límites que no se cruzan."},
  }};
  ASSERT_EQ(memory::business::kBusinessCategories.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto& row = memory::business::kBusinessCategories[i];
    const std::array<std::string_view, 7> fields{row.key,         row.title_en, row.title_es, row.question_en,
                                                 row.question_es, row.hint_en,  row.hint_es};
    for (std::size_t f = 0; f < 7; ++f) EXPECT_EQ(fields[f], expected[i][f]) << "row " << i << " field " << f;
  }
}

TEST(BusinessCategories, LookupIsExact) {
  ASSERT_TRUE(memory::business::category("voice"));
  EXPECT_EQ(memory::business::category("voice")->title_es, "Tono y estilo");
  for (const char* miss : {"Company", "company ", " voice", "", "pricing", "VOICE"}) {
    EXPECT_FALSE(memory::business::category(miss)) << miss;
  }
}

TEST(BusinessTitle, CallerTitleThenSpanishTitleThenCategory) {
  struct Case {
    const char* category;
    std::optional<std::string> title;
    const char* expected;
  };
  const Case cases[] = {
      {"offering", std::nullopt, "Productos y precios"},
      {"company", std::nullopt, "Sobre el negocio"},
      {"pricing", std::nullopt, "pricing"},
      {"Company", std::nullopt, "Company"},
      {"", std::nullopt, ""},
      {"offering", "   ", "Productos y precios"},
      {"offering", "\u3000\t\n", "Productos y precios"},
      {"offering", "  Price list ", "Price list"},
      {"pricing", "", "pricing"},
  };
  for (const auto& c : cases) {
    BusinessFactRequest request{c.category, "fact", c.title};
    EXPECT_EQ(memory::business::business_title(request), c.expected) << c.category;
  }
}

TEST(UnicodeLower, FullMappings) {
  const std::pair<const char*, const char*> cases[] = {
      {"We BILL Monthly", "we bill monthly"},
      {"\u00c9COLE", "\u00e9cole"},
      {"\u0130stanbul", "i\u0307stanbul"},                       // one-to-many mapping
      {"\u039f\u0394\u039f\u03a3", "\u03bf\u03b4\u03bf\u03c2"},  // final sigma
      {"", ""},
  };
  for (const auto& [input, lowered] : cases) EXPECT_EQ(base::unicode_lower(input), lowered) << input;
}

}  // namespace
