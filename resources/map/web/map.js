// The map page: one draggable marker per place, the street-map tiles, and
// the bridge to the program. Everything the program sends is data: numbers in
// the calls below, the markers as a JSON text read from the bridge.
//
// All markers are drawn by one layer on one canvas in one pass, so tens of
// thousands of places draw at once: a marker is a plain object, not a map
// layer of its own. A marker the program moves comes alone and moves alone.
"use strict";

var map = null;
var bridge = null;
var markers = [];      // the current set, in the program's order: { id, lat, lng, caption }
var markerById = {};   // id -> marker of the current set
var layer = null;      // the layer that draws the markers

var RADIUS = 7;        // of a marker's circle, in pixels
var HIT = RADIUS + 2;  // how near the mouse must be to touch one

function num(v, fallback) {
    v = Number(v);
    return isFinite(v) ? v : fallback;
}

function reportZoom() {
    if (bridge) bridge.zoomChanged(map.getZoom());
}

function reportPosition(ll) {
    if (bridge && ll) bridge.mousePosition(ll.lat, ll.lng);
}

// The box (s, w) .. (n, e): shown whole, then zoomed in as far as the view
// stays inside it.
function setBounds(s, w, n, e) {
    if (!map) return;
    var b = L.latLngBounds([num(n, 80), num(e, 180)], [num(s, -80), num(w, -180)]);
    map.fitBounds(b, { animate: false });
    map.setZoom(map.getBoundsZoom(b, true), { animate: false });
    reportZoom();
}

function setZoom(z) {
    if (!map) return;
    map.setZoom(Math.max(0, Math.min(20, num(z, 2))), { animate: false });
    reportZoom();
}

function setMouse(x, y) {
    if (map) reportPosition(map.containerPointToLatLng([num(x, 0), num(y, 0)]));
}

// The geographic position of a point of the view, for a drop.
function positionAt(x, y) {
    if (!map) return null;
    var ll = map.containerPointToLatLng([num(x, 0), num(y, 0)]);
    return [ll.lat, ll.lng];
}

// The map kinds share one street map.
function setMode(mode) {}

// The markers on a canvas that reaches half a view beyond each side, so that
// panning shows markers before the redraw at its end. During a zoom the canvas
// hides; it is drawn anew once the zoom ended.
var MarkerLayer = L.Layer.extend({
    onAdd: function (m) {
        this._canvas = L.DomUtil.create("canvas", "zolt-markers");
        this._canvas.style.pointerEvents = "none";
        m.getPane("overlayPane").appendChild(this._canvas);
        this._points = new Float64Array(0);
        m.on("moveend resize viewreset", this.redraw, this);
        m.on("zoomstart", this._hide, this);
        this.redraw();
    },
    onRemove: function (m) {
        m.off("moveend resize viewreset", this.redraw, this);
        m.off("zoomstart", this._hide, this);
        L.DomUtil.remove(this._canvas);
    },
    _hide: function () {
        this._canvas.style.visibility = "hidden";
    },
    redraw: function () {
        var m = this._map;
        if (!m) return;
        var size = m.getSize(), pad = size.multiplyBy(0.5).round();
        var canvas = this._canvas, w = size.x + 2 * pad.x, h = size.y + 2 * pad.y;
        var ratio = window.devicePixelRatio || 1;
        if (canvas.width !== Math.round(w * ratio) || canvas.height !== Math.round(h * ratio)) {
            canvas.width = Math.round(w * ratio);
            canvas.height = Math.round(h * ratio);
            canvas.style.width = w + "px";
            canvas.style.height = h + "px";
        }
        L.DomUtil.setPosition(canvas, m.containerPointToLayerPoint([-pad.x, -pad.y]).round());
        var ctx = canvas.getContext("2d");
        ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
        ctx.clearRect(0, 0, w, h);
        // The container point of each marker, for the mouse; NaN off the canvas.
        var n = markers.length;
        if (this._points.length !== 2 * n) this._points = new Float64Array(2 * n);
        var points = this._points;
        var zoom = m.getZoom(), origin = m.getPixelOrigin(), topLeft = m.containerPointToLayerPoint([0, 0]);
        var dx = -origin.x - topLeft.x, dy = -origin.y - topLeft.y;
        ctx.beginPath();
        for (var i = 0; i < n; ++i) {
            var mk = markers[i];
            var p = m.project([mk.lat, mk.lng], zoom);
            var x = p.x + dx, y = p.y + dy;
            if (x < -pad.x - HIT || y < -pad.y - HIT || x > size.x + pad.x + HIT || y > size.y + pad.y + HIT) {
                points[2 * i] = NaN;
                continue;
            }
            points[2 * i] = x;
            points[2 * i + 1] = y;
            ctx.moveTo(x + pad.x + RADIUS, y + pad.y);
            ctx.arc(x + pad.x, y + pad.y, RADIUS, 0, 2 * Math.PI);
        }
        ctx.fillStyle = "#2a81cb";
        ctx.fill();
        ctx.lineWidth = 2;
        ctx.strokeStyle = "#ffffff";
        ctx.stroke();
        canvas.style.visibility = "";
    },
    // The marker drawn topmost at a container point, or null.
    markerAt: function (pt) {
        var points = this._points;
        for (var i = Math.min(markers.length, points.length / 2) - 1; i >= 0; --i) {
            var x = points[2 * i] - pt.x, y = points[2 * i + 1] - pt.y;
            if (x * x + y * y <= HIT * HIT) return markers[i];
        }
        return null;
    }
});

function addMarker(m) {
    if (!m || typeof m !== "object") return;
    var id = m.id, lat = Number(m.lat), lng = Number(m.lng);
    if (typeof id !== "number" || !isFinite(lat) || !isFinite(lng)) return;
    var marker = { id: id, lat: lat, lng: lng, caption: String(m.caption || "") };
    markers.push(marker);
    markerById[id] = marker;
}

var caption = null;   // the one tooltip
var hovered = null;   // the marker under the mouse
var dragged = null;   // the marker being dragged
var draggedMoved = false;
var clickAfterDrag = false;

function showCaption(marker) {
    var text = document.createElement("span");
    text.textContent = marker.caption;
    caption.setLatLng([marker.lat, marker.lng]).setContent(text);
    if (!map.hasLayer(caption)) caption.addTo(map);
}

function hideCaption() {
    if (map.hasLayer(caption)) caption.remove();
}

function hover(marker) {
    if (marker === hovered) return;
    hovered = marker;
    map.getContainer().style.cursor = marker ? "pointer" : "";
    if (marker) showCaption(marker);
    else hideCaption();
}

function mouseMoved(e) {
    reportPosition(e.latlng);
    if (dragged) {
        dragged.lat = e.latlng.lat;
        dragged.lng = e.latlng.lng;
        draggedMoved = true;
        layer.redraw();
    } else {
        hover(layer.markerAt(e.containerPoint));
    }
}

function clicked(e) {
    var after = clickAfterDrag;
    clickAfterDrag = false;
    if (after) return;
    var marker = layer.markerAt(e.containerPoint);
    if (marker) bridge.markerClicked(marker.id);
}

// A marker is dragged by hand; the map stands still meanwhile.
function pressed(e) {
    var marker = layer.markerAt(e.containerPoint);
    if (!marker) return;
    dragged = marker;
    draggedMoved = false;
    map.dragging.disable();
    hover(null);
    L.DomEvent.on(document, "mouseup", released);
}

function released() {
    L.DomEvent.off(document, "mouseup", released);
    map.dragging.enable();
    var marker = dragged;
    dragged = null;
    if (marker && draggedMoved) {
        // The click the browser sends after this mouseup is no click on a marker.
        clickAfterDrag = true;
        setTimeout(function () { clickAfterDrag = false; }, 0);
        markerDropped(marker);
    }
}

function markerDropped(marker) {
    bridge.markerMoved(marker.id, marker.lat, marker.lng);
}

function parseList(json) {
    try {
        var list = JSON.parse(json);
        return Array.isArray(list) ? list : [];
    } catch (e) {
        return [];
    }
}

function setMarkers(json) {
    if (!map) return;
    markers = [];
    markerById = {};
    hovered = dragged = null;
    hideCaption();
    parseList(json).forEach(addMarker);
    layer.redraw();
    if (bridge) bridge.loaded();
}

// Markers of the current set that the program moved or put back.
function updateMarkers(json) {
    if (!map) return;
    parseList(json).forEach(function (m) {
        if (!m || typeof m !== "object" || typeof m.id !== "number") return;
        var marker = markerById[m.id], lat = Number(m.lat), lng = Number(m.lng);
        if (!marker || !isFinite(lat) || !isFinite(lng)) return;
        marker.lat = lat;
        marker.lng = lng;
        marker.caption = String(m.caption || "");
    });
    layer.redraw();
}

document.addEventListener("contextmenu", function (e) { e.preventDefault(); });

document.addEventListener("DOMContentLoaded", function () {
    new QWebChannel(qt.webChannelTransport, function (channel) {
        bridge = channel.objects.zolt;
        map = L.map("map", { worldCopyJump: true });
        var tiles = L.tileLayer(String(bridge.tiles), {
            subdomains: "abc",
            maxZoom: 19,
            attribution: '&copy; <a href="https://www.openstreetmap.org/copyright">OpenStreetMap</a> contributors'
        });
        // The program shows a notice while tiles fail.
        var tilesFailing = false;
        tiles.on("tileerror", function () {
            if (!tilesFailing) bridge.tilesFailed();
            tilesFailing = true;
        });
        tiles.on("tileload", function () {
            if (tilesFailing) bridge.tilesLoaded();
            tilesFailing = false;
        });
        tiles.addTo(map);
        caption = L.tooltip({ direction: "top", offset: [0, -8] });
        layer = new MarkerLayer();
        layer.addTo(map);
        map.on("mousemove", mouseMoved);
        map.on("mousedown", pressed);
        map.on("click", clicked);
        map.on("mouseout", function () { if (!dragged) hover(null); });
        map.on("zoomend", reportZoom);
        setBounds(-80, -180, 80, 180);
        setZoom(2);
        bridge.markersChanged.connect(function () { setMarkers(bridge.markers); });
        bridge.markersUpdated.connect(function (json) { updateMarkers(json); });
        setMarkers(bridge.markers);
    });
});
