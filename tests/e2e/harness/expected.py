"""What the window must show, from tests/form1.json, the one statement of it
that every test reads."""

import json
import os
import re
from dataclasses import dataclass

STATEMENT = os.path.join(os.path.dirname(__file__), "..", "..", "form1.json")


@dataclass(frozen=True)
class Button:
    index: int
    name: str
    caption: str
    left_twips: int
    top_twips: int
    control_id: int
    labels: tuple


class Expected:
    def __init__(self, path=STATEMENT):
        with open(path, encoding="utf-8") as statement:
            data = json.load(statement)
        self.twips_per_inch = data["twips_per_inch"]
        self.title = data["window"]["title"]
        # The Linux program's application id: the desktop entry's name.
        self.app_id = data["window"]["app_id"]
        self.client_twips = tuple(data["window"]["client_twips"])
        self.button_size_twips = tuple(data["button_size_twips"])
        self.buttons = [Button(index, entry["name"], entry["caption"], entry["left_twips"],
                               entry["top_twips"], entry["control_id"],
                               tuple(line["label"] for line in entry["lines"]))
                        for index, entry in enumerate(data["buttons"])]
        report = data["report"]
        self.results_title = report["title"]
        self.overhead_label = report["overhead_label"]
        self.figure = report["figure"]
        self.unit = report["unit"]
        self.line_end = report["line_end"]
        self.clipboard_failure_title = data["clipboard_failure"]["title"]
        self.clipboard_failure_words = data["clipboard_failure"]["words"]

    def pixels(self, twips, dpi):
        """TWIPS in pixels at DPI, rounded to the nearest pixel."""
        return (twips * dpi + self.twips_per_inch // 2) // self.twips_per_inch

    def client_size(self, dpi):
        return tuple(self.pixels(length, dpi) for length in self.client_twips)

    def button_rect(self, index, dpi):
        """(left, top, width, height) of button INDEX in client pixels at DPI."""
        button = self.buttons[index]
        width, height = (self.pixels(length, dpi) for length in self.button_size_twips)
        return (self.pixels(button.left_twips, dpi), self.pixels(button.top_twips, dpi), width, height)

    def report_pattern(self, index):
        """The regular expression the whole report of button INDEX matches."""
        line = self.figure + re.escape(self.unit) + re.escape(self.line_end)
        labels = (self.overhead_label,) + self.buttons[index].labels
        return re.compile("".join(re.escape(label) + line for label in labels))

    def is_report(self, index, text):
        return self.report_pattern(index).fullmatch(text) is not None


EXPECTED = Expected()
