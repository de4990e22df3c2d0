/*
 * Two fixed JSON replies, a customer profile and a product, shaped as the backend sends them and
 * built with api::Json's nested initializer-list form, so a test can hand either to a fake reply
 * unchanged. Being inline variables, each is one object however many test files include the
 * header. Money and price arrive as strings while the ids and the ticket count are numbers, so a
 * reader of these replies is exercised on both kinds.
 */
#pragma once
// A full profile and a full product as the backend sends them, for the tests
// that need a plain success reply of each.

#include "api/reply.h"

namespace samples {

// Every field a profile reply can carry is filled, with is_staff false, so the profile counts as a
// customer's.
inline const api::Json profile{{"money", "12.5"},
                               {"gender", "FEMALE"},
                               {"firstname", "Eva"},
                               {"lastname", "Muster"},
                               {"telephone", "0301234"},
                               {"birthdate", "1990-01-02"},
                               {"company", "Muster GmbH"},
                               {"login_username", "evi"},
                               {"id", 77},
                               {"email", "eva@example.org"},
                               {"avatar_url", "https://cdn.example.org/a.png"},
                               {"support_pin", "4711"},
                               {"tickets", 3},
                               {"street", "Hauptstraße"},
                               {"house_number", "5a"},
                               {"city", "Berlin"},
                               {"country", "DE"},
                               {"postal_code", "10115"},
                               {"role", "customer"},
                               {"is_staff", false}};

// The nested suspension object carries a string, a number and a null entry, so code that reads a
// suspension meets a present-but-null field as well as filled ones.
inline const api::Json product{{"id", 12},
                               {"name", "Mein Server"},
                               {"expire_at", "2027-01-31"},
                               {"status", "ACTIVE"},
                               {"price", "12.50"},
                               {"manage_url", "https://manage.example.org/12"},
                               {"type", "kvm"},
                               {"url", "https://srv.example.org"},
                               {"ip", "192.0.2.7"},
                               {"admin_user", "root"},
                               {"admin_password", "s3cret"},
                               {"suspension", {{"reason", "Unbezahlt"}, {"last_day", "2027-02-01"}, {"days_left", 5},
                                               {"provider_pending", nullptr}}}};

} // namespace samples
