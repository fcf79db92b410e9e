// The map page: one draggable marker per place, the street-map tiles, and
// the bridge to the program. Everything the program sends is data: numbers in
// the calls below, the markers as a JSON text read from the bridge.
//
// Markers go into a clustering layer when Leaflet's marker clustering is
// there: only the markers of the view that stand alone become page elements,
// so tens of thousands of places draw at once. A marker the program moves
// comes alone and moves alone.
"use strict";

var map = null;
var bridge = null;
var markers = [];      // the current set, in the program's order
var markerById = {};   // id -> marker of the current set
var layer = null;      // the clustering layer, or a plain group without it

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

function addMarker(m) {
    if (!m || typeof m !== "object") return;
    var id = m.id, lat = Number(m.lat), lng = Number(m.lng);
    if (typeof id !== "number" || !isFinite(lat) || !isFinite(lng)) return;
    // The caption is the marker's title attribute: text, never markup.
    var marker = L.marker([lat, lng], { draggable: true, title: String(m.caption || ""), alt: "" });
    marker.on("click", function () { bridge.markerClicked(id); });
    marker.on("dragstart drag", function () { reportPosition(marker.getLatLng()); });
    marker.on("dragend", function () {
        var ll = marker.getLatLng();
        bridge.markerMoved(id, ll.lat, ll.lng);
    });
    markers.push(marker);
    markerById[id] = marker;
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
    layer.clearLayers();
    markers = [];
    markerById = {};
    parseList(json).forEach(addMarker);
    // Added in one go; the clustering layer reports when it has placed them all.
    if (layer.addLayers && chunked) {
        pendingLoaded = true;
        layer.addLayers(markers);
        if (markers.length === 0) finishLoading();
    } else {
        markers.forEach(function (m) { layer.addLayer(m); });
        if (bridge) bridge.loaded();
    }
}

var chunked = false;
var pendingLoaded = false;

function finishLoading() {
    if (!pendingLoaded) return;
    pendingLoaded = false;
    if (bridge) bridge.loaded();
}

// Markers of the current set that the program moved or put back: each is
// taken out of its cluster and put in again at its new place.
function updateMarkers(json) {
    if (!map) return;
    parseList(json).forEach(function (m) {
        if (!m || typeof m !== "object" || typeof m.id !== "number") return;
        var marker = markerById[m.id], lat = Number(m.lat), lng = Number(m.lng);
        if (!marker || !isFinite(lat) || !isFinite(lng)) return;
        layer.removeLayer(marker);
        marker.setLatLng([lat, lng]);
        if (marker.options.title !== String(m.caption || "")) {
            marker.options.title = String(m.caption || "");
            var el = marker.getElement && marker.getElement();
            if (el) el.title = marker.options.title;
        }
        layer.addLayer(marker);
    });
}

document.addEventListener("contextmenu", function (e) { e.preventDefault(); });

document.addEventListener("DOMContentLoaded", function () {
    new QWebChannel(qt.webChannelTransport, function (channel) {
        bridge = channel.objects.zolt;
        map = L.map("map", { worldCopyJump: true });
        L.tileLayer(String(bridge.tiles), {
            subdomains: "abc",
            maxZoom: 19,
            attribution: '&copy; <a href="https://www.openstreetmap.org/copyright">OpenStreetMap</a> contributors'
        }).addTo(map);
        if (L.markerClusterGroup) {
            chunked = true;
            layer = L.markerClusterGroup({
                chunkedLoading: true,
                chunkProgress: function (done, total) { if (done >= total) finishLoading(); }
            });
        } else {
            layer = L.layerGroup();
        }
        layer.addTo(map);
        map.on("mousemove", function (e) { reportPosition(e.latlng); });
        map.on("zoomend", reportZoom);
        setBounds(-80, -180, 80, 180);
        setZoom(2);
        bridge.markersChanged.connect(function () { setMarkers(bridge.markers); });
        bridge.markersUpdated.connect(function (json) { updateMarkers(json); });
        setMarkers(bridge.markers);
    });
});
