// The web preview's page engine. It runs in a world of its own beside the page's scripts:
// it shares the page's DOM but none of its script objects, so the page cannot reach the
// bridge ("previewController") nor these functions.
(function () {
    'use strict';
    if (window.TPX_engineReady)
        return;
    window.TPX_engineReady = true;

    var FLAGS = ['TPX.fontId', 'TPX.hasSize', 'TPX.hasColor', 'TPX.hasBgColor', 'TPX.hasLineHeight'];
    var PROPERTIES = {
        font: {flag: 'TPX.fontId', initial: null, style: null},
        size: {flag: 'TPX.hasSize', initial: 'TPX.fontSize', style: 'font-size'},
        color: {flag: 'TPX.hasColor', initial: 'TPX.fontColor', style: 'color'},
        bgColor: {flag: 'TPX.hasBgColor', initial: 'TPX.bgColor', style: 'background-color'},
        lineHeight: {flag: 'TPX.hasLineHeight', initial: 'TPX.lineHeight', style: 'line-height'}
    };
    var nextId = 1;
    var selected = [];
    var hovered = null;
    var fontRules = null;
    var bridge = null;

    window.TPX_selectedElements = selected;
    window.TPX_selectedClassName = '';

    // A text read as a boolean: a leading digit 1 to 9 or a leading Y or T.
    function isTrue(text) {
        return !!text && /^[1-9YyTt]/.test(text);
    }

    function percentOfSize(lineHeight, fontSize) {
        var px = parseFloat(lineHeight), size = parseFloat(fontSize);
        if (isNaN(px) || !size)
            return 'normal';
        return Math.round(px / size * 100) + '%';
    }

    // Ids and initial values for the element and everything below it.
    function prepare(root) {
        var walker = document.createTreeWalker(root, NodeFilter.SHOW_ELEMENT);
        for (var el = walker.currentNode; el; el = walker.nextNode()) {
            if (el.hasAttribute('TPX.fontSize'))
                continue;
            if (!el.id)
                el.id = 'TPX_' + (nextId++);
            var style = getComputedStyle(el);
            el.setAttribute('TPX.fontSize', style.fontSize);
            el.setAttribute('TPX.fontColor', style.color);
            el.setAttribute('TPX.bgColor', style.backgroundColor);
            el.setAttribute('TPX.lineHeight', style.lineHeight === 'normal'
                ? 'normal' : percentOfSize(style.lineHeight, style.fontSize));
            el.setAttribute('TPX.inlineFont', el.style.fontFamily || '');
        }
    }

    function overlay(color, width) {
        var box = document.createElement('div');
        box.style.cssText = 'position:absolute;pointer-events:none;z-index:2147483647;' +
            'box-sizing:border-box;border:' + width + 'px solid ' + color + ';display:none;';
        document.documentElement.appendChild(box);
        return box;
    }
    var hoverBox = overlay('rgba(64,128,255,0.8)', 1);
    var selectBoxes = [];

    function place(box, el) {
        var rect = el.getBoundingClientRect();
        box.style.left = (rect.left + window.scrollX - 2) + 'px';
        box.style.top = (rect.top + window.scrollY - 2) + 'px';
        box.style.width = (rect.width + 4) + 'px';
        box.style.height = (rect.height + 4) + 'px';
        box.style.display = 'block';
    }

    function refreshBorders(hover, select) {
        if (hover) {
            if (hovered && selected.indexOf(hovered) < 0)
                place(hoverBox, hovered);
            else
                hoverBox.style.display = 'none';
        }
        if (select) {
            while (selectBoxes.length < selected.length)
                selectBoxes.push(overlay('rgba(255,120,0,0.9)', 2));
            selectBoxes.forEach(function (box, i) {
                if (i < selected.length)
                    place(box, selected[i]);
                else
                    box.style.display = 'none';
            });
        }
    }
    window.TPX_FUNCTION_refreshHoverAndSelectBordure = refreshBorders;

    function classOf(el) {
        return typeof el.className === 'string' ? el.className.trim() : '';
    }

    function setSelection(elements) {
        selected.length = 0;
        elements.forEach(function (el) {
            if (selected.indexOf(el) < 0)
                selected.push(el);
        });
        selected.forEach(prepare);
        var classes = selected.map(classOf).filter(function (c, i, all) { return all.indexOf(c) === i; });
        window.TPX_selectedClassName = classes.length === 1 ? classes[0] : '';
        refreshBorders(true, true);
        if (bridge)
            bridge.selectionDidChange();
    }

    function eachSelected(change) {
        selected.forEach(change);
        refreshBorders(false, true);
    }

    function setProperty(key, value) {
        var property = PROPERTIES[key];
        eachSelected(function (el) {
            el.style.setProperty(property.style, value);
            el.setAttribute(property.flag, 'true');
        });
    }

    function resetProperty(key) {
        var property = PROPERTIES[key];
        eachSelected(function (el) {
            el.style.removeProperty(property.style);
            el.removeAttribute(property.flag);
        });
    }

    window.TPX_FUNCTION_setFont = function (family, id) {
        eachSelected(function (el) {
            el.style.fontFamily = "'" + family + "'";
            el.setAttribute('TPX.fontId', String(id));
        });
    };
    window.TPX_FUNCTION_resetFont = function () {
        eachSelected(function (el) {
            el.style.fontFamily = el.getAttribute('TPX.inlineFont') || '';
            el.removeAttribute('TPX.fontId');
        });
    };
    window.TPX_FUNCTION_setSize = function (size) { setProperty('size', size); };
    window.TPX_FUNCTION_resetSize = function () { resetProperty('size'); };
    window.TPX_FUNCTION_setLineHeight = function (height) { setProperty('lineHeight', height); };
    window.TPX_FUNCTION_resetLineHeight = function () { resetProperty('lineHeight'); };
    window.TPX_FUNCTION_setColor = function (color) { setProperty('color', color); };
    window.TPX_FUNCTION_resetColor = function () { resetProperty('color'); };
    window.TPX_FUNCTION_setBackgroundColor = function (color) { setProperty('bgColor', color); };
    window.TPX_FUNCTION_resetBackgroundColor = function () { resetProperty('bgColor'); };

    window.TPX_FUNCTION_selectNodesForCssSelector = function (className) {
        setSelection(Array.prototype.filter.call(document.body.getElementsByTagName('*'),
            function (el) { return typeof el.className === 'string' &&
                el.className.split(/\s+/).indexOf(className) >= 0; }));
    };

    window.TPX_FUNCTION_didRestoreElementsWithIds = function (ids) {
        var elements = [];
        (ids || []).forEach(function (id) {
            var el = document.getElementById(id);
            if (el)
                elements.push(el);
        });
        setSelection(elements);
    };

    // Values of one property over the selection and everything below it.
    function valuesOf(roots, key) {
        var property = PROPERTIES[key];
        var values = [];
        var changed = false;
        roots.forEach(function (root) {
            var walker = document.createTreeWalker(root, NodeFilter.SHOW_ELEMENT);
            for (var el = walker.currentNode; el; el = walker.nextNode()) {
                var value;
                if (isTrue(el.getAttribute(property.flag))) {
                    changed = true;
                    value = property.style ? el.style.getPropertyValue(property.style)
                                           : el.getAttribute(property.flag);
                } else if (property.initial && el.hasAttribute(property.initial)) {
                    value = el.getAttribute(property.initial);
                } else {
                    value = 'UNKNOWN';
                }
                if (values.indexOf(value) < 0)
                    values.push(value);
            }
        });
        return {values: values, changed: changed};
    }

    window.TPX_FUNCTION_selectionReport = function () {
        var report = {
            className: window.TPX_selectedClassName,
            elements: selected.map(function (el) {
                return {tag: el.tagName.toLowerCase(), cls: classOf(el)};
            })
        };
        Object.keys(PROPERTIES).forEach(function (key) { report[key] = valuesOf(selected, key); });
        return report;
    };

    window.TPX_FUNCTION_usedFontIds = function () {
        return document.body ? valuesOf([document.body], 'font') : {values: [], changed: false};
    };

    window.TPX_FUNCTION_classNames = function () {
        var names = {};
        if (document.body) {
            Array.prototype.forEach.call(document.body.getElementsByTagName('*'), function (el) {
                if (typeof el.className !== 'string')
                    return;
                el.className.split(/\s+/).forEach(function (name) {
                    if (name)
                        names[name] = true;
                });
            });
        }
        return Object.keys(names);
    };

    // The saved state: the selection's ids and, for every element of the body with an id,
    // its set flags and its inline style.
    window.TPX_FUNCTION_snapshot = function () {
        var attributes = {};
        if (document.body) {
            Array.prototype.forEach.call(document.body.getElementsByTagName('*'), function (el) {
                if (!el.id)
                    return;
                var entry = {};
                FLAGS.forEach(function (flag) {
                    var value = el.getAttribute(flag);
                    if (value)
                        entry[flag] = value;
                });
                var css = el.getAttribute('style');
                if (css)
                    entry.CSS = css;
                attributes[el.id] = entry;
            });
        }
        return {IDS: selected.map(function (el) { return el.id; }).filter(Boolean),
                ATTRIBUTESANDSTYLE: attributes};
    };

    window.TPX_FUNCTION_restore = function (state) {
        if (!state || !state.IDS || !state.IDS.length || !state.ATTRIBUTESANDSTYLE)
            return;
        Object.keys(state.ATTRIBUTESANDSTYLE).forEach(function (id) {
            var el = document.getElementById(id);
            if (!el)
                return;
            var entry = state.ATTRIBUTESANDSTYLE[id];
            FLAGS.forEach(function (flag) { el.removeAttribute(flag); });
            if (entry.CSS)
                el.setAttribute('style', entry.CSS);
            else
                el.removeAttribute('style');
            Object.keys(entry).forEach(function (name) {
                if (name !== 'CSS')
                    el.setAttribute(name, entry[name]);
            });
        });
        window.TPX_FUNCTION_didRestoreElementsWithIds(state.IDS);
    };

    window.TPX_FUNCTION_addFontRule = function (rule) {
        if (!fontRules || !fontRules.isConnected) {
            fontRules = document.createElement('style');
            fontRules.type = 'text/css';
            document.body.appendChild(fontRules);
        }
        fontRules.appendChild(document.createTextNode(rule));
    };

    function pickable(target) {
        return target && target.nodeType === 1 && target !== document.body &&
            target !== document.documentElement && document.body.contains(target);
    }

    document.addEventListener('mouseover', function (event) {
        hovered = pickable(event.target) ? event.target : null;
        refreshBorders(true, false);
    }, true);
    document.addEventListener('click', function (event) {
        event.preventDefault();
        event.stopPropagation();
        var target = event.target;
        if (!pickable(target)) {
            setSelection([]);
            return;
        }
        if (event.shiftKey || event.ctrlKey || event.metaKey) {
            var extended = selected.slice();
            var at = extended.indexOf(target);
            if (at >= 0)
                extended.splice(at, 1);
            else
                extended.push(target);
            setSelection(extended);
        } else {
            setSelection([target]);
        }
    }, true);
    window.addEventListener('resize', function () { refreshBorders(true, true); });
    window.addEventListener('scroll', function () { refreshBorders(true, true); });

    if (document.body)
        prepare(document.body);
    if (typeof qt !== 'undefined' && qt.webChannelTransport && typeof QWebChannel === 'function') {
        new QWebChannel(qt.webChannelTransport, function (channel) {
            bridge = channel.objects.previewController;
            window.previewController = bridge;
            bridge.didPrepareBackbone();
        });
    }
})();
