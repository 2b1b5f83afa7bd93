"""spendwatch structure draft and boosted post: previews, the exact request
chains, and chains that stop half-way."""
import unittest

import test_spendwatch_guarded as guarded
from test_spendwatch_guarded import FOOTER, TOKEN, sent

STRUCTURE_TOOLS = ("meta_ads_create_structure_draft", "meta_ads_preview_structure_draft")
BOOST_TOOLS = ("meta_ads_boost_post", "meta_ads_preview_boost_post")

PAUSED = (200, {"status": "PAUSED", "effective_status": "PAUSED"})


def structure_preview(**lines):
    order = ["Cuenta", "Página", "Campaña", "Ad set", "Creative", "Ad", "Objetivo", "Optimización",
             "Presupuesto diario (minor units)", "Países", "URL destino", "Mensaje", "Headline", "Descripción",
             "Imagen", "CTA", "Categorías especiales"]
    values = dict(zip(order, lines["values"]))
    return ("PREVIEW (sin cambios) — borrador completo de Meta Ads\n" +
            "".join(f"· {k}: {values[k]}\n" for k in order) +
            "· Estado forzado de campaña, ad set y ad: PAUSED\n"
            "· Creative: se crea y queda vinculado al ad pausado" + FOOTER +
            "Nada se envió a Meta. Después de aprobación humana explícita, llamá meta_ads_create_structure_draft "
            "otra vez con estos mismos campos y confirm=true.")


class StructureDraftTest(guarded.GuardedCase):
    MINIMAL = {"account_id": "555", "page_id": "p1", "campaign_name": "Lanzamiento",
               "daily_budget_minor_units": "2500", "countries": ["co", " US ", "CO"],
               "destination_url": "https://tienda.example/promo", "message": "Hola ñandú"}
    FULL = {**MINIMAL, "ad_set_name": "Conjunto", "creative_name": "Pieza", "ad_name": "Anuncio",
            "objective": "OUTCOME_LEADS", "headline": "Titular", "description": "Detalle",
            "image_url": "https://cdn.example/a.png", "call_to_action": "SIGN_UP",
            "special_ad_categories": ["credit", "HOUSING"]}

    def stub_chain(self, campaign=(200, {"id": "c1"}), ad_set=(200, {"id": "s1"}),
                   creative=(200, {"id": "cr1"}), ad=(200, {"id": "a1"}), reads=None):
        self.stub("POST", "/act_555/campaigns", campaign)
        self.stub("POST", "/act_555/adsets", ad_set)
        self.stub("POST", "/act_555/adcreatives", creative)
        self.stub("POST", "/act_555/ads", ad)
        reads = reads or {}
        for object_id in ("c1", "s1", "a1"):
            self.stub("GET", "/" + object_id, reads.get(object_id, PAUSED))

    def test_previews_send_nothing(self):
        self.assert_previews_without_traffic(STRUCTURE_TOOLS, self.MINIMAL, structure_preview(values=[
            "act_555", "p1", "Lanzamiento", "Lanzamiento", "Lanzamiento", "Lanzamiento", "OUTCOME_TRAFFIC",
            "LINK_CLICKS", "2500", "CO, US", "https://tienda.example/promo", "Hola ñandú", "n/d", "n/d", "n/d",
            "n/d", "ninguna"]))
        self.assert_previews_without_traffic(STRUCTURE_TOOLS, self.FULL, structure_preview(values=[
            "act_555", "p1", "Lanzamiento", "Conjunto", "Pieza", "Anuncio", "OUTCOME_LEADS", "LEAD_GENERATION",
            "2500", "CO, US", "https://tienda.example/promo", "Hola ñandú", "Titular", "Detalle",
            "https://cdn.example/a.png", "SIGN_UP", "CREDIT, HOUSING"]))

    def test_validation_errors(self):
        cases = [
            ({"page_id": None}, "falta el parámetro requerido: page_id"),
            ({"optimization_goal": "LINK_CLICKS", "objective": "OUTCOME_ENGAGEMENT"},
             "optimization_goal LINK_CLICKS no coincide con objective OUTCOME_ENGAGEMENT; usá POST_ENGAGEMENT"),
            ({"daily_budget_minor_units": None}, "falta el parámetro requerido: daily_budget_minor_units"),
            ({"daily_budget_minor_units": "0"},
             "daily_budget_minor_units debe ser un entero positivo entre 1 y 10000000000"),
            ({"countries": []}, "countries debe tener al menos un país"),
            ({"destination_url": "ftp://x"}, "destination_url debe ser una URL HTTP(S) absoluta sin espacios"),
            ({"headline": "  "}, "headline debe ser texto no vacío"),
            ({"call_to_action": "BUY"}, "call_to_action no está soportado para este borrador"),
        ]
        for change, text in cases:
            arguments = {**self.MINIMAL, **change, "confirm": True}
            for tool in STRUCTURE_TOOLS:
                with self.subTest(change=change, tool=tool):
                    self.assert_error(tool, arguments, text)
        self.assertEqual(self.requests(), [])

    def test_minimal_chain_creates_four_paused_objects_and_reads_three_back(self):
        self.stub_chain(reads={"a1": (200, {"status": "PAUSED", "effective_status": "ADSET_PAUSED"})})
        self.assert_result("meta_ads_create_structure_draft", {**self.MINIMAL, "confirm": True},
                           "✅ Borrador completo creado y verificado en pausa.\nCampaña: c1\nAd set: s1\n"
                           "Creative: cr1\nAd: a1\nObjetivo: OUTCOME_TRAFFIC\nOptimización: LINK_CLICKS")
        self.assertEqual(self.requests(), [
            sent("POST /v21.0/act_555/campaigns?name=Lanzamiento&objective=OUTCOME_TRAFFIC&status=PAUSED"
                 "&special_ad_categories=%5B%5D"),
            sent("POST /v21.0/act_555/adsets?name=Lanzamiento&campaign_id=c1&daily_budget=2500"
                 "&billing_event=IMPRESSIONS&optimization_goal=LINK_CLICKS&bid_strategy=LOWEST_COST_WITHOUT_CAP"
                 "&status=PAUSED"
                 "&targeting=%7B%22facebook_positions%22%3A%5B%22feed%22%5D%2C%22geo_locations%22%3A%7B%22countries"
                 "%22%3A%5B%22CO%22%2C%22US%22%5D%7D%2C%22instagram_positions%22%3A%5B%22stream%22%5D%2C"
                 "%22publisher_platforms%22%3A%5B%22facebook%22%2C%22instagram%22%5D%7D"
                 "&promoted_object=%7B%22page_id%22%3A%22p1%22%7D"),
            sent("POST /v21.0/act_555/adcreatives?name=Lanzamiento"
                 "&object_story_spec=%7B%22link_data%22%3A%7B%22link%22%3A%22https%3A%2F%2Ftienda.example%2Fpromo%22"
                 "%2C%22message%22%3A%22Hola+%C3%B1and%C3%BA%22%7D%2C%22page_id%22%3A%22p1%22%7D"),
            sent("POST /v21.0/act_555/ads?name=Lanzamiento&adset_id=s1&creative=%7B%22creative_id%22%3A%22cr1%22%7D"
                 "&status=PAUSED"),
            sent("GET /v21.0/c1?fields=id%2Cname%2Cstatus%2Ceffective_status"),
            sent("GET /v21.0/s1?fields=id%2Cname%2Cstatus%2Ceffective_status"),
            sent("GET /v21.0/a1?fields=id%2Cname%2Cstatus%2Ceffective_status"),
        ])

    def test_full_chain_sends_every_optional_member_and_the_objective_goal(self):
        self.stub_chain()
        self.assert_result("meta_ads_create_structure_draft", {**self.FULL, "confirm": True},
                           "✅ Borrador completo creado y verificado en pausa.\nCampaña: c1\nAd set: s1\n"
                           "Creative: cr1\nAd: a1\nObjetivo: OUTCOME_LEADS\nOptimización: LEAD_GENERATION")
        got = self.requests()
        self.assertEqual(got[:4], [
            sent("POST /v21.0/act_555/campaigns?name=Lanzamiento&objective=OUTCOME_LEADS&status=PAUSED"
                 "&special_ad_categories=%5B%22CREDIT%22%2C%22HOUSING%22%5D"),
            sent("POST /v21.0/act_555/adsets?name=Conjunto&campaign_id=c1&daily_budget=2500"
                 "&billing_event=IMPRESSIONS&optimization_goal=LEAD_GENERATION&bid_strategy=LOWEST_COST_WITHOUT_CAP"
                 "&status=PAUSED"
                 "&targeting=%7B%22facebook_positions%22%3A%5B%22feed%22%5D%2C%22geo_locations%22%3A%7B%22countries"
                 "%22%3A%5B%22CO%22%2C%22US%22%5D%7D%2C%22instagram_positions%22%3A%5B%22stream%22%5D%2C"
                 "%22publisher_platforms%22%3A%5B%22facebook%22%2C%22instagram%22%5D%7D"
                 "&promoted_object=%7B%22page_id%22%3A%22p1%22%7D"),
            sent("POST /v21.0/act_555/adcreatives?name=Pieza"
                 "&object_story_spec=%7B%22link_data%22%3A%7B%22call_to_action%22%3A%7B%22type%22%3A%22SIGN_UP%22%2C"
                 "%22value%22%3A%7B%22link%22%3A%22https%3A%2F%2Ftienda.example%2Fpromo%22%7D%7D%2C%22description%22"
                 "%3A%22Detalle%22%2C%22link%22%3A%22https%3A%2F%2Ftienda.example%2Fpromo%22%2C%22message%22%3A"
                 "%22Hola+%C3%B1and%C3%BA%22%2C%22name%22%3A%22Titular%22%2C%22picture%22%3A%22https%3A%2F"
                 "%2Fcdn.example%2Fa.png%22%7D%2C%22page_id%22%3A%22p1%22%7D"),
            sent("POST /v21.0/act_555/ads?name=Anuncio&adset_id=s1&creative=%7B%22creative_id%22%3A%22cr1%22%7D"
                 "&status=PAUSED"),
        ])
        self.assertEqual(len(got), 7)

    def test_chain_stopping_half_way_names_every_paused_object_created(self):
        tail = ". No se activó ningún recurso; recursos PAUSED ya creados: "
        graph_error = (400, {"error": {"message": "Límite alcanzado"}})
        cases = [
            # (stub overrides, error text, number of requests sent)
            ({"campaign": graph_error}, "Límite alcanzado", 1),
            ({"campaign": (200, {"name": "sin id"})}, "Meta no devolvió el id de la campaña creada", 1),
            ({"campaign": (200, {"id": "c/1"})}, "Meta devolvió un id de campaña inválido", 1),
            ({"campaign": (200, {"id": ""})}, "Meta devolvió un id de campaña inválido", 1),
            ({"ad_set": graph_error}, "Límite alcanzado" + tail + "campaña=c1", 2),
            ({"ad_set": (200, {"id": "s 1"})}, "Meta no devolvió un id válido para ad set" + tail + "campaña=c1", 2),
            ({"creative": (401, {"error": {}})},
             "token inválido, expirado o sin permisos: error desconocido" + tail + "campaña=c1, ad set=s1", 3),
            ({"creative": (200, {"id": 5})},
             "Meta no devolvió un id válido para creative" + tail + "campaña=c1, ad set=s1", 3),
            ({"ad": graph_error}, "Límite alcanzado" + tail + "campaña=c1, ad set=s1, creative=cr1", 4),
            ({"ad": (200, "")}, "Meta no devolvió un id válido para ad" + tail + "campaña=c1, ad set=s1, creative=cr1", 4),
            ({"reads": {"c1": graph_error}},
             "Límite alcanzado" + tail + "campaña=c1, ad set=s1, creative=cr1, ad=a1", 5),
            ({"reads": {"c1": (200, {"status": "ACTIVE", "effective_status": "ACTIVE"})}},
             "Meta creó campaña c1, pero la verificación no confirmó PAUSED (status=ACTIVE, effective_status=ACTIVE)"
             + tail + "campaña=c1, ad set=s1, creative=cr1, ad=a1", 5),
            ({"reads": {"s1": (200, {"status": "ACTIVE", "effective_status": "ACTIVE"})}},
             "Meta creó ad set s1, pero la verificación no confirmó PAUSED (status=ACTIVE, effective_status=ACTIVE)"
             + tail + "campaña=c1, ad set=s1, creative=cr1, ad=a1", 6),
            ({"reads": {"a1": (200, {"id": "a1", "status": None})}},
             "Meta creó ad a1, pero la verificación no confirmó PAUSED (status=n/d, effective_status=n/d)"
             + tail + "campaña=c1, ad set=s1, creative=cr1, ad=a1", 7),
        ]
        for overrides, text, count in cases:
            with self.subTest(text=text):
                self.graph.clear()
                self.stub_chain(**overrides)
                self.assert_error("meta_ads_create_structure_draft", {**self.MINIMAL, "confirm": True}, text)
                self.assertEqual(len(self.requests()), count)


def boost_preview(account, page, post, name, budget, countries):
    return ("PREVIEW (sin cambios) — estructura de boost post\n"
            f"· Cuenta: {account}\n· Página: {page}\n· Post: {post}\n· Nombre: {name}\n"
            f"· Presupuesto diario (minor units): {budget}\n· Países: {countries}\n"
            "· Estado forzado de campaña, ad set y ad: PAUSED" + FOOTER +
            "Nada se envió a Meta. Después de aprobación humana explícita, llamá meta_ads_boost_post "
            "otra vez con estos mismos campos y confirm=true.")


class BoostPostTest(guarded.GuardedCase):
    ARGS = {"account_id": "act_7", "page_id": "111", "post_id": "222", "campaign_name": "Boost julio",
            "daily_budget_minor_units": "005000", "countries": ["co", "us"]}

    def stub_chain(self, campaign=(200, {"id": "c1"}), creative=(200, {"id": "cr1"}),
                   ad_set=(200, {"id": "s1"}), ad=(200, {"id": "a1", "effective_status": "PAUSED"})):
        self.stub("POST", "/act_7/campaigns", campaign)
        self.stub("POST", "/act_7/adcreatives", creative)
        self.stub("POST", "/act_7/adsets", ad_set)
        self.stub("POST", "/act_7/ads", ad)

    def test_previews_send_nothing(self):
        self.assert_previews_without_traffic(
            BOOST_TOOLS, self.ARGS, boost_preview("act_7", "111", "222", "Boost julio", "5000", "CO, US"))

    def test_validation_errors(self):
        missing_budget = "falta el parámetro requerido: daily_budget_minor_units"
        cases = [
            ({"post_id": " "}, "falta el parámetro requerido: post_id"),
            ({"page_id": "1 1"}, "page_id contiene caracteres no permitidos"),
            ({"daily_budget_minor_units": 5000}, missing_budget),
            ({"daily_budget_minor_units": None}, missing_budget),
            ({"daily_budget_minor_units": "  "}, missing_budget),
            ({"daily_budget_minor_units": "50.5"}, "daily_budget_minor_units debe ser un entero positivo"),
            ({"daily_budget_minor_units": "10000000001"},
             "daily_budget_minor_units debe estar entre 1 y 10000000000"),
            ({"countries": ["COL"]}, "cada país de countries debe ser un código ISO de dos letras"),
        ]
        for change, text in cases:
            arguments = {**self.ARGS, **change, "confirm": True}
            for tool in BOOST_TOOLS:
                with self.subTest(change=change, tool=tool):
                    self.assert_error(tool, arguments, text)
        self.assertEqual(self.requests(), [])

    def test_chain_runs_campaign_creative_ad_set_ad_without_read_back(self):
        self.stub_chain()
        self.assert_result("meta_ads_boost_post", {**self.ARGS, "confirm": True},
                           "✅ Boost nativo creado en pausa.\nCampaña: c1\nAd set: s1\nCreative: cr1\nAd: a1\n"
                           "Ad effective_status: PAUSED")
        self.assertEqual(self.requests(), [
            "POST /v21.0/act_7/campaigns?name=Boost+julio&objective=OUTCOME_ENGAGEMENT&status=PAUSED"
            "&special_ad_categories=%5B%5D&access_token=" + TOKEN,
            "POST /v21.0/act_7/adcreatives?name=Boost+julio&object_story_id=111_222&access_token=" + TOKEN,
            sent("POST /v21.0/act_7/adsets?name=Boost+julio&campaign_id=c1&daily_budget=5000"
                 "&billing_event=IMPRESSIONS&optimization_goal=POST_ENGAGEMENT&bid_strategy=LOWEST_COST_WITHOUT_CAP"
                 "&status=PAUSED"
                 "&targeting=%7B%22facebook_positions%22%3A%5B%22feed%22%5D%2C%22geo_locations%22%3A%7B%22countries"
                 "%22%3A%5B%22CO%22%2C%22US%22%5D%7D%2C%22instagram_positions%22%3A%5B%22stream%22%5D%2C"
                 "%22publisher_platforms%22%3A%5B%22facebook%22%2C%22instagram%22%5D%7D"
                 "&promoted_object=%7B%22page_id%22%3A%22111%22%7D"),
            sent("POST /v21.0/act_7/ads?name=Boost+julio&adset_id=s1&creative=%7B%22creative_id%22%3A%22cr1%22%7D"
                 "&status=PAUSED"),
        ])

    def test_ids_are_used_as_sent_and_a_missing_ad_status_is_unknown(self):
        self.stub_chain(campaign=(200, {"id": "c 1"}), ad=(200, {"id": "a1"}))
        self.assert_result("meta_ads_boost_post", {**self.ARGS, "confirm": True},
                           "✅ Boost nativo creado en pausa.\nCampaña: c 1\nAd set: s1\nCreative: cr1\nAd: a1\n"
                           "Ad effective_status: desconocido")
        self.assertEqual(self.graph.requests[2].query_pairs()[1], ("campaign_id", "c 1"))

    def test_chain_stops_at_the_first_failure_without_a_created_list(self):
        graph_error = (400, {"error": {"message": "Publicación no elegible"}})
        cases = [
            ({"campaign": graph_error}, "Publicación no elegible", 1),
            ({"campaign": (200, {})}, "Meta no devolvió el id de la campaña creada", 1),
            ({"creative": graph_error}, "Publicación no elegible", 2),
            ({"creative": (200, {"id": 9})}, "Meta no devolvió el id del creative", 2),
            ({"ad_set": (200, {"success": True})}, "Meta no devolvió el id del ad set", 3),
            ({"ad": (200, {"effective_status": "PAUSED"})}, "Meta no devolvió el id del ad", 4),
            ({"ad": graph_error}, "Publicación no elegible", 4),
        ]
        for overrides, text, count in cases:
            with self.subTest(text=text):
                self.graph.clear()
                self.stub_chain(**overrides)
                self.assert_error("meta_ads_boost_post", {**self.ARGS, "confirm": True}, text)
                self.assertEqual(len(self.requests()), count)


if __name__ == "__main__":
    unittest.main()
