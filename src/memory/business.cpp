/*
 * Holds the fixed table of business topics, with titles, questions and hints in English and
 * Spanish, and finds a row by its key. Other code reaches the rows through the public span or as a
 * copy from the lookup, which business_title uses for a fact's default title.
 */
#include "memory/business.h"

namespace memory::business {

namespace {

// Fields are filled by position: the key, then title, question and hint, each English before
// Spanish. All are string_views, so a swapped pair still compiles.
constexpr BusinessCategory kRows[] = {
    {"company", "About the business", "Sobre el negocio", "What's your business called and what does it do?",
     "\u00bfC\u00f3mo se llama tu negocio y a qu\u00e9 se dedica?", "Name, industry, what you sell in one line.",
     "Nombre, rubro, qu\u00e9 vend\u00e9s en una l\u00ednea."},
    {"clients", "Your clients", "Tus clientes", "Who are your clients? Tell me about the main ones.",
     "\u00bfQui\u00e9nes son tus clientes? Contame de los principales.",
     "Who buys from you, recurring clients, their names.",
     "Qui\u00e9n te compra, clientes que se repiten, sus nombres."},
    {"offering", "Products & prices", "Productos y precios",
     "What do you sell and at what price? Products, services, packages.",
     "\u00bfQu\u00e9 vend\u00e9s y a qu\u00e9 precio? Productos, servicios, paquetes.",
     "List what you offer with prices so quotes come out right.",
     "Lista lo que ofrec\u00e9s con precios para que las cotizaciones salgan bien."},
    {"voice", "Tone & style", "Tono y estilo", "How do you like to communicate? Formal, warm, which language\u2026",
     "\u00bfC\u00f3mo te gusta comunicarte? Formal, cercano, en qu\u00e9 idioma\u2026",
     "How your messages should sound to a client.", "C\u00f3mo tienen que sonar tus mensajes a un cliente."},
    {"decisions", "Rules & decisions", "Reglas y decisiones", "Any rules or decisions the AI should always respect?",
     "\u00bfHay reglas o decisiones que la IA deber\u00eda respetar siempre?",
     "Things you never do, policies, hard limits.",
     "Cosas que nunca hac\u00e9s, pol\u00edticas, l\u00edmites que no se cruzan."},
};

}  // namespace

// The span takes its length from the array, so adding a row needs no count changed.
const std::span<const BusinessCategory> kBusinessCategories{kRows};

std::optional<BusinessCategory> category(std::string_view key) {
  for (const auto& row : kBusinessCategories) {
    if (row.key == key) return row;
  }
  // An unknown key is a normal outcome: business_title then falls back to the category text.
  return std::nullopt;
}

}  // namespace memory::business
