// The map page: one draggable marker per place, the street-map tiles, and
// the bridge to the program. Everything the program sends is data: numbers in
// the calls below, the markers as a JSON text read from the bridge.
"use strict";

var map = null;
var bridge = null;
var markers = [];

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
    marker.addTo(map);
    markers.push(marker);
}

function setMarkers(json) {
    if (!map) return;
    var list = [];
    try {
        list = JSON.parse(json);
    } catch (e) {
        list = [];
    }
    for (var i = 0; i < markers.length; ++i) markers[i].remove();
    markers = [];
    if (Array.isArray(list)) list.forEach(addMarker);
    if (bridge) bridge.loaded();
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
        map.on("mousemove", function (e) { reportPosition(e.latlng); });
        map.on("zoomend", reportZoom);
        setBounds(-80, -180, 80, 180);
        setZoom(2);
        bridge.markersChanged.connect(function () { setMarkers(bridge.markers); });
        setMarkers(bridge.markers);
    });
});
