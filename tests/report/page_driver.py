"""A person at the report page, through WebDriver: headless Chromium from
the distribution (chromium, chromium-driver) driven by Selenium 4
(python3-selenium), with Debian's /usr/bin/python3.

    from page_driver import Browser, missing
    if missing(): skip(missing())
    with Browser() as b:
        b.open("build/report.html")
        text = b.hover_cell(3, 1)

Every action goes through the browser as a user's would (pointer, wheel,
keys, form controls); where a heatmap cell is on the screen comes from the
page's own window.psPage. Failures carry the browser console's errors.
"""

import base64
import os
import pathlib
import shutil
import sys
import tempfile
import time

CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"
CHROMIUM_FLAGS = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
                  "--disable-component-update", "--disable-sync", "--no-first-run", "--hide-scrollbars",
                  "--force-device-scale-factor=1"]

try:
    from selenium import webdriver
    from selenium.common.exceptions import NoAlertPresentException, TimeoutException
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.actions.action_builder import ActionBuilder
    from selenium.webdriver.common.actions.wheel_input import ScrollOrigin
    from selenium.webdriver.common.by import By
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.support.ui import Select, WebDriverWait
    _SELENIUM = None
except ImportError as e:  # the tests skip, saying why
    _SELENIUM = f"selenium is not installed for {sys.executable} (Debian package python3-selenium): {e}"


def missing():
    """Why the browser cannot be driven here, or None."""
    if _SELENIUM:
        return _SELENIUM
    for path, package in ((CHROMIUM, "chromium"), (CHROMEDRIVER, "chromium-driver")):
        if not os.access(path, os.X_OK):
            return f"{path} is not installed (Debian package {package})"
    return None


class Browser:
    """One headless Chromium with a fresh profile; a context manager."""

    def __init__(self, width=1400, height=1000, javascript=True):
        if missing():
            raise RuntimeError(missing())
        self.profile = tempfile.mkdtemp(prefix="ps-chromium-")
        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        for flag in CHROMIUM_FLAGS:
            options.add_argument(flag)
        options.add_argument(f"--user-data-dir={self.profile}")
        options.add_argument(f"--window-size={width},{height}")
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        if not javascript:
            options.add_experimental_option("prefs", {"profile.managed_default_content_settings.javascript": 2})
        self.driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
        self.driver.set_page_load_timeout(120)
        self.driver.set_script_timeout(60)
        self.logs = []

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        try:
            self.driver.quit()
        finally:
            shutil.rmtree(self.profile, ignore_errors=True)

    # ---- pages ----
    def before_scripts(self, source):
        """Runs `source` in every page opened from now on, before its own
        scripts (to take away a browser feature, say); returns a handle for
        forget()."""
        return self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": source})["identifier"]

    def forget(self, handle):
        self.driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", {"identifier": handle})

    def open(self, path, wait=True, timeout=60):
        """Opens a file as file://; with `wait`, until the viewer has drawn
        its first heatmap or said why it cannot."""
        self.driver.get(pathlib.Path(path).resolve().as_uri())
        if wait:
            self.wait_drawn(timeout)

    def wait_drawn(self, timeout=60):
        WebDriverWait(self.driver, timeout, poll_frequency=0.05).until(
            lambda d: d.execute_script(
                "return !!(window.psTiming && window.psTiming.shown !== undefined) || "
                "!document.documentElement.classList.contains('ps-live') && !!document.querySelector('#ps-app:not([hidden])')"))

    def wait_idle(self, timeout=30):
        """Until the viewer has drawn what was asked for (two animation
        frames with nothing pending)."""
        self.driver.set_script_timeout(timeout)
        self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done, 0)));")

    def wait_for(self, script, timeout=30):
        """Until the script's value is truthy; returns it."""
        return WebDriverWait(self.driver, timeout, poll_frequency=0.05).until(lambda d: d.execute_script(script))

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def state(self):
        return self.js("return window.psPage.state()")

    def timing(self):
        return self.js("return window.psTiming")

    def find(self, css):
        return self.driver.find_element(By.CSS_SELECTOR, css)

    def find_all(self, css):
        return self.driver.find_elements(By.CSS_SELECTOR, css)

    # ---- pointer ----
    def _move(self, x, y):
        a = ActionBuilder(self.driver)
        a.pointer_action.move_to_location(int(round(x)), int(round(y)))
        a.perform()

    def cell_centre(self, row, col, panel=0):
        """Where the cell is in the viewport, bringing the heatmap and then
        the cell itself into view (a heatmap as wide as the page may be
        taller than the window)."""
        self.js("document.getElementById('ps-over').scrollIntoView({block: 'center'})")
        where = "return window.psPage.cellCentre(arguments[0], arguments[1], arguments[2])"
        at = self.js(where, row, col, panel)
        if at is None:
            raise AssertionError(f"cell ({row}, {col}) of panel {panel} is not in view: {self.state()}")
        if self._scroll_to(at["x"], at["y"]):
            at = self.js(where, row, col, panel)
        return at

    def _scroll_to(self, x, y):
        """Scrolls the page so that viewport point (x, y) is well inside
        the window; whether it had to."""
        w, h = self.js("return [window.innerWidth, window.innerHeight]")
        dx = 0 if 20 <= x < w - 20 else x - w / 2
        dy = 0 if 20 <= y < h - 20 else y - h / 2
        if dx or dy:
            self.js("window.scrollBy(arguments[0], arguments[1])", dx, dy)
        return bool(dx or dy)

    def panel_point(self, u, v, panel=0):
        """The viewport point (x, y) of CSS pixel (u, v) of a panel, the
        page scrolled to show it."""
        box = self.panel(panel)
        if self._scroll_to(box["x"] + u, box["y"] + v):
            box = self.js("return window.psPage.panel(arguments[0])", panel)
        return box["x"] + u, box["y"] + v

    def hover_cell(self, row, col, panel=0):
        """Moves the pointer onto the cell at leaf positions (row, col) and
        returns the tooltip's text."""
        at = self.cell_centre(row, col, panel)
        self._move(at["x"], at["y"])
        return self.tooltip()

    def hover_point(self, x, y):
        """Moves the pointer to a point of the viewport (CSS px) and returns
        the tooltip's text."""
        self._move(x, y)
        return self.tooltip()

    def panel(self, panel=0):
        """Where a heatmap panel is in the viewport (after bringing it into
        view): {x, y, size, overview}."""
        self.js("document.getElementById('ps-over').scrollIntoView({block: 'center'})")
        return self.js("return window.psPage.panel(arguments[0])", panel)

    def tooltip(self, timeout=5):
        tip = self.find("#ps-tip")
        WebDriverWait(self.driver, timeout, poll_frequency=0.05).until(lambda d: tip.is_displayed())
        return tip.text

    def move_away(self):
        self._move(1, 1)

    def wheel(self, row, col, clicks, panel=0):
        """Turns the wheel over a cell: clicks > 0 zooms in, < 0 out."""
        at = self.cell_centre(row, col, panel)
        self._move(at["x"], at["y"])
        for _ in range(abs(clicks)):
            ActionChains(self.driver).scroll_from_origin(
                ScrollOrigin.from_viewport(int(at["x"]), int(at["y"])), 0, -120 if clicks > 0 else 120).perform()
            self.wait_idle()

    def drag(self, start, end, panel=0, shift=False):
        """Drags from the cell start = (row, col) to the cell end, with the
        Shift key held when `shift` (which moves a zoomed view)."""
        self.cell_centre(*start, panel)
        self.cell_centre(*end, panel)
        # Both in view now: where they stand, without scrolling again.
        where = "return window.psPage.cellCentre(arguments[0], arguments[1], arguments[2])"
        a, b = self.js(where, *start, panel), self.js(where, *end, panel)
        chain = ActionChains(self.driver)
        if shift:
            chain.key_down(Keys.SHIFT)
        chain.perform()
        builder = ActionBuilder(self.driver)
        p = builder.pointer_action
        p.move_to_location(int(round(a["x"])), int(round(a["y"])))
        p.pointer_down()
        for f in (0.25, 0.5, 0.75, 1.0):
            p.move_to_location(int(round(a["x"] + f * (b["x"] - a["x"]))), int(round(a["y"] + f * (b["y"] - a["y"]))))
        p.pointer_up()
        builder.perform()
        if shift:
            ActionChains(self.driver).key_up(Keys.SHIFT).perform()
        self.wait_idle()

    def click(self, element):
        """Clicks an element of the page as a person would: scrolled into
        view, the pointer moved onto it, pressed and released."""
        self.js("arguments[0].scrollIntoView({block: 'center'})", element)
        ActionChains(self.driver).move_to_element(element).click().perform()
        self.wait_idle()

    # ---- controls ----
    def search(self, text):
        """Types into the search box (after clearing it) and returns what
        the page says it found."""
        box = self.find("#ps-search")
        box.clear()
        if text:
            box.send_keys(text)
        else:
            box.send_keys(" ", Keys.BACKSPACE)
        self.wait_idle()
        return self.find("#ps-found").text

    def click_scale(self):
        self.find("#ps-scale").click()
        self.wait_idle()
        return self.find("#ps-scale").text

    def reset_zoom(self):
        self.find("#ps-reset").click()
        self.wait_idle()

    def pick_year(self, block):
        """Shows the year block (1, 2, ...)."""
        self._select("#ps-year", block)

    def compare(self, block):
        """Shows the year block beside the picked one; None for none."""
        self._select("#ps-compare", block)

    def pick_view(self, view):
        """'values' or 'years' (the year counts as the colour)."""
        Select(self.find("#ps-view")).select_by_value(view)
        self.wait_drawn_again()

    def _select(self, css, block):
        select = Select(self.find(css))
        if block is None:
            select.select_by_value("-1")
        else:
            index = self.js("return JSON.parse(document.getElementById('ps-data').textContent)"
                            ".years.findIndex((y) => y.block === arguments[0])", block)
            select.select_by_value(str(index))
        self.wait_drawn_again()

    def wait_drawn_again(self, timeout=60):
        """Until the cells the view needs are read and drawn."""
        self.wait_idle()
        self.wait_for("return !/^Reading/.test(document.getElementById('ps-note').textContent)", timeout)
        self.wait_idle()

    def press(self, *keys, css=None):
        """Keys to the focused element, or to the element `css` after
        focusing it; names as selenium's Keys (Keys.ARROW_DOWN) or text."""
        target = self.find(css) if css else self.driver.switch_to.active_element
        if css:
            self.js("arguments[0].focus()", target)
        ActionChains(self.driver).send_keys(*keys).perform()
        self.wait_idle()

    def tab_order(self, count, until=None):
        """The ids (or tag names) of the elements Tab reaches from the top
        of the page, at most `count` of them, stopping at the id `until`."""
        self.js("document.activeElement && document.activeElement.blur(); window.scrollTo(0, 0)")
        out = []
        for _ in range(count):
            ActionChains(self.driver).send_keys(Keys.TAB).perform()
            out.append(self.js("const e = document.activeElement; return e.id || e.tagName.toLowerCase()"))
            if out[-1] == until:
                break
        self.wait_idle()
        return out

    # ---- what the browser saw ----
    def console_errors(self):
        """The console's errors since the last call (SEVERE entries)."""
        entries = self.driver.get_log("browser")
        self.logs += entries
        return [e for e in entries if e.get("level") == "SEVERE"]

    def alert_text(self):
        """The text of an open alert, or None."""
        try:
            return self.driver.switch_to.alert.text
        except NoAlertPresentException:
            return None

    def pixel(self, canvas_css, x, y):
        """The colour "#rrggbb" a canvas holds at viewport point (x, y)."""
        return self.js(
            "const c = document.querySelector(arguments[0]), r = c.getBoundingClientRect();"
            "const k = c.width / r.width;"
            "const d = c.getContext('2d').getImageData(Math.floor((arguments[1] - r.left) * k),"
            " Math.floor((arguments[2] - r.top) * k), 1, 1).data;"
            "return '#' + [d[0], d[1], d[2]].map((v) => v.toString(16).padStart(2, '0')).join('');",
            canvas_css, x, y)

    def media(self, kind):
        """Emulates 'print' or 'screen' media."""
        self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": kind})

    def screen_and_print(self):
        """What shows of the viewer and of the static pictures, on screen and
        then in print: for each, (viewer shown, [each picture shown])."""
        def shown():
            return self.find("#ps-app").is_displayed(), [e.is_displayed() for e in self.find_all(".ps-static")]

        screen = shown()
        self.media("print")
        try:
            printed = shown()
        finally:
            self.media("screen")
        return screen, printed

    def screenshot(self, path, full_page=False):
        """A PNG of the window, or of the whole page."""
        pathlib.Path(path).parent.mkdir(parents=True, exist_ok=True)
        if full_page:
            size = self.js("return [document.documentElement.scrollWidth, document.documentElement.scrollHeight]")
            shot = self.driver.execute_cdp_cmd("Page.captureScreenshot", {
                "captureBeyondViewport": True, "format": "png",
                "clip": {"x": 0, "y": 0, "width": size[0], "height": size[1], "scale": 1}})
            pathlib.Path(path).write_bytes(base64.b64decode(shot["data"]))
        else:
            self.driver.save_screenshot(str(path))
        return path
