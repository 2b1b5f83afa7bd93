"""lorekeep wiki and business facts part of the demo."""


def run(bin_dir, home):
    print("(not yet)")
