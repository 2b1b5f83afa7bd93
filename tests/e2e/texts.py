"""Product texts that several test modules compare against, written once."""

SPENDWATCH_NOT_CONNECTED = ("Meta no está conectado (falta el token de acceso). "
                            "Conectá Meta Ads/Social desde Halvora primero.")
POSTDECK_NOT_CONNECTED = ("Meta Social no está conectado (falta el token de acceso). "
                          "Conectá Meta Social desde Halvora primero.")
