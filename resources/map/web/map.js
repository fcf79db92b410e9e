// The map page: one draggable marker per place, the street-map tiles, and
// the bridge to the program. Everything the program sends is data: numbers in
// the calls below, the markers as a JSON text read from the bridge.
//
// Markers are drawn by Leaflet's canvas renderer, so tens of thousands of
// places draw at once. A marker the program moves comes alone and moves alone.
"use strict";

var map = null;
var bridge = null;
var markers = [];      // the current set, in the program's order
var markerById = {};   // id -> marker of the current set
var layer = null;      // the group of the markers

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

// Markers are circles drawn on one canvas: no page element per place. A
// circle is dragged by hand (canvas paths have no dragging of their own), its
// caption shows in one shared tooltip, as text, and the group of all markers
// handles their mouse events.
function addMarker(m) {
    if (!m || typeof m !== "object") return;
    var id = m.id, lat = Number(m.lat), lng = Number(m.lng);
    if (typeof id !== "number" || !isFinite(lat) || !isFinite(lng)) return;
    var marker = L.circleMarker([lat, lng], {
        renderer: renderer, radius: 7, weight: 2, color: "#ffffff", fillColor: "#2a81cb", fillOpacity: 1,
        title: String(m.caption || "")
    });
    marker.zoltId = id;
    marker.on("dragend", function () {
        var ll = marker.getLatLng();
        bridge.markerMoved(id, ll.lat, ll.lng);
    });
    markers.push(marker);
    markerById[id] = marker;
}

var renderer = null;
var caption = null;   // the one tooltip
var dragged = null;   // the marker being dragged

function showCaption(e) {
    var text = document.createElement("span");
    text.textContent = e.layer.options.title;
    caption.setLatLng(e.layer.getLatLng()).setContent(text);
    if (!map.hasLayer(caption)) caption.addTo(map);
}

function hideCaption() {
    if (map.hasLayer(caption)) caption.remove();
}

function clicked(e) {
    if (!e.layer.moved) bridge.markerClicked(e.layer.zoltId);
}

function startDrag(e) {
    dragged = e.layer;
    dragged.moved = false;
    map.dragging.disable();
    hideCaption();
    map.on("mousemove", dragMove);
    L.DomEvent.on(document, "mouseup", endDrag);
}

function dragMove(e) {
    dragged.setLatLng(e.latlng);
    dragged.moved = true;
    reportPosition(e.latlng);
}

function endDrag() {
    map.off("mousemove", dragMove);
    L.DomEvent.off(document, "mouseup", endDrag);
    map.dragging.enable();
    var marker = dragged;
    dragged = null;
    if (marker && marker.moved) marker.fire("dragend");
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
    markers.forEach(function (m) { layer.addLayer(m); });
    if (bridge) bridge.loaded();
}

// Markers of the current set that the program moved or put back.
function updateMarkers(json) {
    if (!map) return;
    parseList(json).forEach(function (m) {
        if (!m || typeof m !== "object" || typeof m.id !== "number") return;
        var marker = markerById[m.id], lat = Number(m.lat), lng = Number(m.lng);
        if (!marker || !isFinite(lat) || !isFinite(lng)) return;
        marker.setLatLng([lat, lng]);
        marker.options.title = String(m.caption || "");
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
        renderer = L.canvas({ padding: 0.5 });
        caption = L.tooltip({ direction: "top", offset: [0, -8] });
        layer = L.featureGroup();
        layer.on("click", clicked);
        layer.on("mousedown", startDrag);
        layer.on("mouseover", showCaption);
        layer.on("mouseout", hideCaption);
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
